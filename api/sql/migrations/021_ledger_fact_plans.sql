-- The facts grow from nothing while a company's ledger is first posted in one transaction: a plan
-- cached while the table was empty would scan it for every later transaction. Plan each call.
ALTER FUNCTION ledger_gold_refresh(uuid) SET plan_cache_mode = force_custom_plan;
ALTER FUNCTION ledger_gold_months_follow() SET plan_cache_mode = force_custom_plan;
ALTER FUNCTION ledger_post(uuid) SET plan_cache_mode = force_custom_plan;
