// The printer family as the shell sees it.
export { PrinterSection } from './components/PrinterSection';
