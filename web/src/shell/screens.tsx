// The screen of each route. Each entry is replaced by its screen when that is built; until then
// the route shows an empty page area that tells which screen it is.
import type { ComponentType } from 'react';
import { ForgotPasswordPage, RegisterPage, ResetPasswordPage, SignInPage } from '../features/auth';
import { ConnectionSetupPage } from '../features/connection';
import type { Screen } from './routeTable';

function ScreenArea({ screen }: { screen: Screen }) {
  return <section data-screen={screen} />;
}

export const SCREENS: Partial<Record<Screen, ComponentType>> = {
  'connection-setup': ConnectionSetupPage,
  login: SignInPage,
  setup: RegisterPage,
  'forgot-password': ForgotPasswordPage,
  'reset-password': ResetPasswordPage,
};

export function ScreenOf({ screen }: { screen: Screen }) {
  const Component = SCREENS[screen];
  return Component ? <Component /> : <ScreenArea screen={screen} />;
}
