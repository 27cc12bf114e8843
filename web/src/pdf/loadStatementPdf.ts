/** The PDF renderer and the statement document, fetched only when the first PDF is made. */
export async function load_statement_pdf() {
  const [renderer, statement] = await Promise.all([import('@react-pdf/renderer'), import('./StatementPdfDocument')]);
  return { pdf: renderer.pdf, StatementPdfDocument: statement.StatementPdfDocument, register_pdf_fonts: statement.register_pdf_fonts };
}
