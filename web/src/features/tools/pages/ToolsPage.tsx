import { Calculator } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { PageHeader } from '../../../components/PageHeader';
import { IS_MOBILE } from '../../../edition';
import { Tabs, TabsContent, TabsList, TabsTrigger } from '../../../ui/tabs';
import { ScaleToolPanel } from '../../scale';
import { useTour } from '../../tours';
import { AlloyTab } from '../components/AlloyTab';
import { ConverterTab } from '../components/ConverterTab';
import { MeltTab } from '../components/MeltTab';
import { ValueTab } from '../components/ValueTab';
import '../tools.css';

const TABS = [
  { key: 'melting', label: 'tools:meltCalc', title: 'tools:meltHint', description: 'tools:meltHintLong', tour: 'tools.tabMelting', Body: MeltTab },
  { key: 'alloy', label: 'tools:blendCalcTitle', title: 'tools:blendHint', description: 'tools:blendHintLong', tour: 'tools.tabAlloy', Body: AlloyTab },
  { key: 'value', label: 'tools:valueCalcTitle', title: 'tools:valueHint', description: 'tools:valueHintLong', tour: 'tools.tabValue', Body: ValueTab },
  { key: 'converter', label: 'tools:converterTitle', title: 'tools:convertHint', description: 'tools:karatConverterDesc', tour: 'tools.tabConverter', Body: ConverterTab },
] as const;

/** The jeweller's calculators; nothing here is stored or sent. The scale tab is left out of the phone build. */
export function ToolsPage() {
  const { t } = useTranslation();
  const [tab, setTab] = useState<string>('melting');
  useTour('tools');
  return (
    <section data-screen="tools" className="bv-tools">
      <PageHeader icon={<Calculator size={20} />} title={t('common:tools')} subtitle={t('tools:pageIntro')} />
      <Tabs value={tab} onValueChange={setTab}>
        <TabsList>
          {TABS.map((x) => (
            <TabsTrigger key={x.key} value={x.key} data-tour={x.tour}>
              {t(x.label)}
            </TabsTrigger>
          ))}
          {IS_MOBILE ? null : (
            <TabsTrigger value="scale" data-tour="tools.tabScale">
              {t('scale:toolTitle')}
            </TabsTrigger>
          )}
        </TabsList>
        {TABS.map(({ key, title, description, Body }) => (
          <TabsContent key={key} value={key} data-tour="tools.content">
            <h2>{t(title)}</h2>
            <p>{t(description)}</p>
            <Body />
          </TabsContent>
        ))}
        {IS_MOBILE ? null : (
          <TabsContent value="scale" data-tour="tools.content">
            <ScaleToolPanel />
          </TabsContent>
        )}
      </Tabs>
    </section>
  );
}
