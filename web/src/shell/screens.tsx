// The screen of each route. Each entry is replaced by its screen when that is built; until then
// the route shows an empty page area that tells which screen it is.
import type { ComponentType } from 'react';
import { ForgotPasswordScreen } from '../auth/ForgotPasswordScreen';
import { RegisterScreen } from '../auth/RegisterScreen';
import { ResetPasswordScreen } from '../auth/ResetPasswordScreen';
import { SignInScreen } from '../auth/SignInScreen';
import { ConnectionSetupScreen } from '../connection/ConnectionSetupScreen';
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
