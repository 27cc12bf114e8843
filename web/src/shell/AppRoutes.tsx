import { Navigate, Route, Routes } from 'react-router';
import { useAppSelector } from '../store/hooks';
import { selectRole, selectSignedIn } from '../store/slices/auth';
import { AppLayout } from './AppLayout';
import {
  OPEN_ROUTES,
  SIGNED_IN_FALLBACK,
  SIGNED_OUT_FALLBACK,
  SIGNED_OUT_ROUTES,
  signed_in_routes,
} from './routeTable';
import { ScreenOf } from './screens';

export function AppRoutes() {
  const signedIn = useAppSelector(selectSignedIn);
  const role = useAppSelector(selectRole);
  return (
    <Routes>
      {OPEN_ROUTES.map(({ path, screen }) => (
        <Route key={path} path={path} element={<ScreenOf screen={screen} />} />
      ))}
      {SIGNED_OUT_ROUTES.map(({ path, screen }) => (
        <Route key={path} path={path} element={signedIn ? <Navigate to="/" replace /> : <ScreenOf screen={screen} />} />
      ))}
      {signedIn ? (
        <Route element={<AppLayout />}>
          {signed_in_routes(role).map(({ path, screen }) => (
            <Route key={path} path={path} element={<ScreenOf screen={screen} />} />
          ))}
          <Route path="*" element={<Navigate to={SIGNED_IN_FALLBACK} replace />} />
        </Route>
      ) : (
        <Route path="*" element={<Navigate to={SIGNED_OUT_FALLBACK} replace />} />
      )}
    </Routes>
  );
}
