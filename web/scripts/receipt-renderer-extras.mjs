// The receipt renderer (receiptline) loads iconv-lite and pngjs for code pages and images our
// receipts never use: our printer command set writes code page 857 itself. In the page they would
// be dead weight, and pngjs does not even start there; this Vite plugin leaves both out.
export function leaveOutReceiptRendererExtras() {
  const empty = '\0receipt-renderer-extra';
  return {
    name: 'vost-leave-out-receipt-renderer-extras',
    enforce: 'pre',
    resolveId(source, importer) {
      return (source === 'iconv-lite' || source === 'pngjs') && importer && /[\\/]receiptline[\\/]/.test(importer) ? empty : null;
    },
    load(id) {
      return id === empty ? 'export default {};' : null;
    },
  };
}
