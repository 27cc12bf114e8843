#include "workshops/errors.hpp"

#include <utility>

namespace brenvika::workshops::errors {

// A craftsman asking for a workshop that is not its own gets the same answer as for one that does
// not exist: whether it exists is not the craftsman's to know.
ApiError workshop_not_found() {
    return http::make_error(404, "WORKSHOP_NOT_FOUND", "Atölye bulunamadı.");
}

ApiError movement_not_found() {
    return http::make_error(404, "WORKSHOP_MOVEMENT_NOT_FOUND", "Hareket bulunamadı.");
}

ApiError still_active() {
    return http::make_error(409, "WORKSHOP_ACTIVE", "Silmek için önce atölyeyi arşivleyin.");
}

ApiError carry_forward_kept() {
    return http::make_error(409, "WORKSHOP_CARRY_FORWARD_LOCKED", "Devir hareketi silinemez.");
}

ApiError other_workshop(std::string field) {
    auto e = http::make_error(409, "WORKSHOP_MOVEMENT_OF_OTHER_WORKSHOP",
                              "Hareket bu atölyeye ait değil.");
    e.details.push_back({"Hareket bu atölyeye ait değil.", std::move(field), "OTHER_WORKSHOP"});
    return e;
}

ApiError week_closed(std::string field) {
    auto e = http::make_error(
        409, "WORKSHOP_WEEK_CLOSED",
        "Seçili hafta girişe kapalı. Geçmiş haftalara kayıt yapılamaz; sonraki hafta yalnız "
        "Cumartesi açılır.");
    e.details.push_back({"Seçili hafta girişe kapalı.", std::move(field), "WEEK_CLOSED"});
    return e;
}

ApiError invalid(std::string field, std::string code, std::string message) {
    return http::errors::validation({{std::move(message), std::move(field), std::move(code)}});
}

}  // namespace brenvika::workshops::errors
