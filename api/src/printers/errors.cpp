/*
 * Builds the 404 for a printer id the company lacks.
 */
#include "printers/errors.hpp"

namespace brenvika::printers::errors {

ApiError printer_not_found() {
    return http::make_error(404, "PRINTER_NOT_FOUND", "Yazıcı bulunamadı.");
}

}  // namespace brenvika::printers::errors
