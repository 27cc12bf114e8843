// The screen of each route. Each entry is replaced by its screen when that is built; until then
// the route shows an empty page area that tells which screen it is.
import type { ComponentType } from 'react';
import { ForgotPasswordScreen, RegisterScreen, ResetPasswordScreen, SignInScreen } from '../features/auth';
import { ConnectionSetupScreen } from '../features/connection';
import type { Screen } from './routeTable';

function ScreenArea({ screen }: { screen: Screen }) {
  return <section data-screen={screen} />;
}

export const SCREENS: Partial<Record<Screen, ComponentType>> = {
  'connection-setup': ConnectionSetupScreen,
  login: SignInScreen,
  setup: RegisterScreen,
  'forgot-password': ForgotPasswordScreen,
  'reset-password': ResetPasswordScreen,
};

export function ScreenOf({ screen }: { screen: Screen }) {
  const Component = SCREENS[screen];
  return Component ? <Component /> : <ScreenArea screen={screen} />;
}
