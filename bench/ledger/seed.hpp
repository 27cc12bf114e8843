#pragma once
// A realistic company for the ledger's benchmarks: 2,000 accounts of every type and 200,000
// transactions over the three years before `end`, in the company's zone, with labour children,
// a linked expense on workshop fire entries, and every type family; all posted. The same seed
// gives the same company.

#include <pqxx/pqxx>

#include <string>

namespace vost::bench {

struct SeedSize {
    int accounts = 2000;
    int transactions = 200000;
    double seed = 0.42;
};

// Seeds into the existing company `company_id`; `end` is a UTC instant text.
void seed_company(pqxx::connection& conn, const std::string& company_id, const std::string& end,
                  const SeedSize& size = {});

}  // namespace vost::bench
