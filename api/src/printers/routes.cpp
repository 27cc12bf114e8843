// The printer family's routes: read the body, call the service, shape the answer.

#include "printers/family.hpp"
#include "printers/store.hpp"

namespace brenvika::printers {

namespace {

using http::Access;
using http::Context;
using http::Json;
using http::Result;

}  // namespace

std::vector<db::Statement> PrinterFamily::statements() const {
    const auto s = PrinterStore::statements();
    return {s.begin(), s.end()};
}

void PrinterFamily::add_routes(http::Router& router) {
    // Everyone signed in prints receipts; only the owner changes the printers.
    const auto readers = Access::signed_in();
    const auto owner = Access::roles({Role::owner});

    router.implement("listPrinterConfigs", readers,
                     [this](const Context& c) { return http::answer(service_.list(c.who())); });
    router.implement("savePrinterConfig", owner, [this](const Context& c) -> Result {
        auto form = read_printer_config(c.request.body);
        if (!form)
            return std::unexpected(std::move(form.error()));
        return http::answer(service_.save(c.who(), *form));
    });
    router.implement("deletePrinterConfig", owner, [this](const Context& c) {
        return http::no_content(service_.remove(c.who(), c.path_param("id")));
    });
    router.implement("setDefaultPrinterConfig", owner, [this](const Context& c) {
        return http::no_content(service_.set_default(c.who(), c.path_param("id")));
    });
}

}  // namespace brenvika::printers
