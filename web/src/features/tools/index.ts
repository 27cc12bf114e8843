// The public face of the feature: the tools page for the shell.
export { ToolsPage } from './pages/ToolsPage';
