/*
 * Builds the 404 error returned when a change matched no notification.
 */
#include "notifications/errors.hpp"

namespace brenvika::notifications::errors {

ApiError notification_not_found() {
    return http::make_error(404, "NOTIFICATION_NOT_FOUND", "Bildirim bulunamadı.");
}

}  // namespace brenvika::notifications::errors
