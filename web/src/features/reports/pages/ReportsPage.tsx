import { FileBarChart } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation } from 'react-router';
import { PageHeader } from '../../../components/PageHeader';
import { SegmentedControl } from '../../../ui/segmented-control';
import { PinGatedArea } from '../../locks';
import { useTour } from '../../tours';
import { ProfitLossTab } from '../components/ProfitLossTab';
import { StatementTab } from '../components/StatementTab';
import { SummaryTab } from '../components/SummaryTab';
import '../reports.css';

export type ReportTab = 'ozet' | 'karloss' | 'ekstre';
const TABS: readonly ReportTab[] = ['ozet', 'karloss', 'ekstre'];
const AREA = 'reports';

const TAB_TEXTS: Readonly<Record<ReportTab, { label: string; hint: string; tour: string }>> = {
  ozet: { label: 'glossary:transactionSummary', hint: 'reports:activityHint', tour: 'reports.tabOzet' },
  karloss: { label: 'glossary:profitLoss', hint: 'reports:profitLossHint', tour: 'reports.tabKarloss' },
  ekstre: { label: 'onboarding:reportsTabEkstreTitle', hint: 'reports:statementHint', tour: 'reports.tabEkstre' },
};

/** The navigation state's tab when it names one (a report notification opens the summary). */
export function openingTab(state: unknown): ReportTab {
  const tab = (state as { tab?: unknown } | null)?.tab;
  return TABS.includes(tab as ReportTab) ? (tab as ReportTab) : 'ozet';
}

function ReportsContent() {
  const { t } = useTranslation();
  const location = useLocation();
  const [tab, setTab] = useState<ReportTab>(() => openingTab(location.state));
  useTour('reports');
  return (
    <div className="bv-reports" data-slot="unlocked-area">
      <PageHeader
        icon={<FileBarChart size={20} />}
        eyebrow={t('reports:managementReports')}
        title={t('glossary:reports')}
        subtitle={`${t(TAB_TEXTS[tab].label)}: ${t(TAB_TEXTS[tab].hint)}`}
      />
      <SegmentedControl
        label={t('glossary:reports')}
        options={TABS.map((v) => ({ value: v, label: t(TAB_TEXTS[v].label), tour: TAB_TEXTS[v].tour }))}
        value={tab}
        onChange={setTab}
        width="content"
      />
      <div data-tour="reports.content" className="bv-reports-content">
        {tab === 'ozet' && <SummaryTab />}
        {tab === 'karloss' && <ProfitLossTab />}
        {tab === 'ekstre' && <StatementTab />}
      </div>
    </div>
  );
}

/** The reports behind the balance PIN, with the area lock of "Raporlar". */
export function ReportsPage() {
  return (
    <section data-screen="reports">
      <PinGatedArea area={AREA}>
        <ReportsContent />
      </PinGatedArea>
    </section>
  );
}
