import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { assetsAndLiabilities, balanceSheetOf, type CurrencySection, type GoldSection, type Section, type SheetLine } from '../../../domain/ledger';
import { Badge } from '../../../ui/badge';
import { Button } from '../../../ui/button';
import { BusyBar, busy_fade } from '../../../ui/busy-bar';
import { Skeleton } from '../../../ui/skeleton';
import { Tooltip, TooltipContent, TooltipTrigger } from '../../../ui/tooltip';
import { useGetBalanceSheetQuery } from '../../reports';
import { formatGold, formatMoney, positionBadge, signed } from '../rules/vaultRules';
import { SectionFailure } from './SectionFailure';

type Format = (value: number) => string;
type Unit = 'gold' | 'cash';

const SIDES = ['assets', 'liabilities'] as const;
const GOLD: Unit = 'gold';
const CASH: Unit = 'cash';
// The three figures of a currency: its line and the label beside it.
const FOREX_FIGURES = [
  ['vault', 'vault:lineVaultForex'],
  ['accountReceivable', 'vault:shortReceivable'],
  ['accountPayable', 'vault:shortPayable'],
] as const;

const capital = (key: string) => key.charAt(0).toUpperCase() + key.slice(1);

function lineLabelKey(line: SheetLine, unit: Unit): string {
  if (line.key === 'vault') return unit === 'gold' ? 'vault:lineVaultGold' : 'vault:lineVaultCash';
  return `vault:line${capital(line.key)}`;
}

function lineDefinitionKey(line: SheetLine, unit: Unit): string {
  if (line.key === 'vault') return unit === 'gold' ? 'vault:defVaultGold' : 'vault:defVaultCash';
  return `vault:def${capital(line.key)}`;
}

/** The asset and liability bars; `hovered` is shared with the line list. */
function BalanceBars({
  section,
  unit,
  format,
  hovered,
  onHover,
}: {
  section: Section;
  unit: Unit;
  format: Format;
  hovered: number | null;
  onHover: (index: number | null) => void;
}) {
  const { t } = useTranslation();
  const bars = assetsAndLiabilities(section.lines);
  if (bars.assets.total === 0 && bars.liabilities.total === 0) return null;
  const gapShown = bars.gap.share > 0.001;
  const row = (side: (typeof SIDES)[number]) => {
    const s = bars[side];
    const gapHere = gapShown && bars.gap.side === side;
    const gapLabel = `${t('vault:netPosition')} · ${side === 'assets' ? '−' : ''}${format(bars.gap.amount)}`;
    return (
      <div key={side} className="bv-vault-bar-row" data-side={side}>
        <span className="bv-vault-bar-label">{t(side === 'assets' ? 'vault:balanceAssets' : 'vault:balanceLiabilities')}</span>
        <div className="bv-vault-bar-track">
          <div className="bv-vault-bar" style={{ width: `${s.share * 100}%` }}>
            {s.parts.map((p) => {
              const index = section.lines.indexOf(p.line);
              return (
                <Tooltip key={index}>
                  <TooltipTrigger asChild>
                    <div
                      className="bv-vault-bar-part"
                      data-line={p.line.key}
                      data-active={hovered === index ? 'true' : hovered === null ? undefined : 'false'}
                      style={{ flexBasis: `${p.displayShare * 100}%` }}
                      onMouseEnter={() => onHover(index)}
                      onMouseLeave={() => onHover(null)}
                    />
                  </TooltipTrigger>
                  <TooltipContent>
                    {t(lineLabelKey(p.line, unit))} · {format(p.line.amount)}
                  </TooltipContent>
                </Tooltip>
              );
            })}
          </div>
          {gapHere ? (
            <Tooltip>
              <TooltipTrigger asChild>
                <div className="bv-vault-bar-gap" data-side={side} style={{ width: `${bars.gap.share * 100}%` }} />
              </TooltipTrigger>
              <TooltipContent>{gapLabel}</TooltipContent>
            </Tooltip>
          ) : null}
        </div>
        <span className="bv-vault-bar-total">{format(s.total)}</span>
      </div>
    );
  };
  return (
    <div data-slot="vault-bars" className="bv-vault-bars">
      {SIDES.map(row)}
    </div>
  );
}

function LineList({
  section,
  unit,
  format,
  hovered,
  onHover,
  notes,
  showBranches,
}: {
  section: Section;
  unit: Unit;
  format: Format;
  hovered: number | null;
  onHover: (index: number | null) => void;
  notes?: GoldSection['notes'];
  showBranches: boolean;
}) {
  const { t } = useTranslation();
  const [open, setOpen] = useState<number | null>(null);
  return (
    <ul data-slot="vault-lines" className="bv-vault-lines">
      {section.lines.map((line, index) => (
        <li key={`${line.key}-${index}`} data-line={line.key} data-active={hovered === index ? 'true' : undefined}>
          <button
            type="button"
            className="bv-vault-line"
            aria-expanded={open === index}
            onClick={() => setOpen(open === index ? null : index)}
            onMouseEnter={() => onHover(index)}
            onMouseLeave={() => onHover(null)}
            onFocus={() => onHover(index)}
            onBlur={() => onHover(null)}
          >
            <span className="bv-vault-line-label">{t(lineLabelKey(line, unit))}</span>
            <span className="bv-vault-line-amount">{index === 0 ? format(line.amount) : signed(line.sign * line.amount, format)}</span>
          </button>
          {open === index ? (
            <div className="bv-vault-line-definition">
              <p>{t(lineDefinitionKey(line, unit))}</p>
              {line.key === 'vault' && notes ? (
                <>
                  <p>{t('vault:vaultIncludes', { workshop: format(notes.workshop), opening: format(notes.opening) })}</p>
                  {showBranches ? (
                    <p>
                      {t('vault:insideBranchProfit')} · {format(notes.branchProfit)}
                    </p>
                  ) : null}
                </>
              ) : null}
            </div>
          ) : null}
        </li>
      ))}
    </ul>
  );
}

function UnitCard({
  unit,
  section,
  format,
  notes,
  showBranches,
}: {
  unit: Unit;
  section: Section;
  format: Format;
  notes?: GoldSection['notes'];
  showBranches: boolean;
}) {
  const { t } = useTranslation();
  const [hovered, setHovered] = useState<number | null>(null);
  const badge = positionBadge(section.net);
  return (
    <article data-slot="vault-unit-card" data-unit={unit} className="bv-vault-card">
      <header className="bv-vault-card-head">
        <h3>
          {t(unit === 'gold' ? 'vault:unitGold' : 'vault:unitCash')} · {t('vault:netPosition')}
        </h3>
        <Badge data-position={badge} variant={badge === 'positionBehind' ? 'destructive' : badge === 'positionAhead' ? 'success' : 'secondary'}>
          {t(`vault:${badge}`)}
        </Badge>
      </header>
      <div className="bv-vault-net" data-slot="vault-net">
        {format(section.net)}
      </div>
      <p className="bv-muted">{t(unit === 'gold' ? 'vault:netPositionGoldHint' : 'vault:netPositionCashHint')}</p>
      <BalanceBars section={section} unit={unit} format={format} hovered={hovered} onHover={setHovered} />
      <h4 className="bv-vault-subhead">{t('vault:howItFormed')}</h4>
      <LineList section={section} unit={unit} format={format} hovered={hovered} onHover={setHovered} notes={notes} showBranches={showBranches} />
    </article>
  );
}

function ForexCard({ currencies }: { currencies: CurrencySection[] }) {
  const { t } = useTranslation();
  const [expanded, setExpanded] = useState(false);
  // The closed card's height, kept by its slot while the open card lies over its neighbours.
  const [held, setHeld] = useState<number | null>(null);
  const ref = useRef<HTMLElement>(null);
  const open = () => {
    setHeld(ref.current?.offsetHeight ?? null);
    setExpanded(true);
  };
  useEffect(() => {
    if (!expanded) return;
    const onKey = (e: KeyboardEvent) => e.key === 'Escape' && setExpanded(false);
    const onPointer = (e: PointerEvent) => ref.current && !ref.current.contains(e.target as Node) && setExpanded(false);
    window.addEventListener('keydown', onKey);
    window.addEventListener('pointerdown', onPointer);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('pointerdown', onPointer);
    };
  }, [expanded]);
  const figure = (section: CurrencySection, key: string) => {
    const line = section.lines.find((l) => l.key === key);
    return line && line.amount > 0.005 ? formatMoney(line.amount, section.currency) : '—';
  };
  const shown = expanded ? currencies : currencies.slice(0, 1);
  return (
    <div className="bv-vault-forex-slot" style={expanded && held !== null ? { height: held } : undefined}>
      <article ref={ref} data-slot="vault-forex-card" data-expanded={expanded} className="bv-vault-card bv-vault-forex">
        <header className="bv-vault-card-head">
          <h3>
            {t('vault:unitForex')} · {t('vault:netPosition')}
          </h3>
          {currencies.length > 1 ? (
            expanded ? (
              <Button variant="ghost" size="sm" onClick={() => setExpanded(false)}>
                {t('common:close')}
              </Button>
            ) : (
              <Button variant="ghost" size="sm" onClick={open}>
                {t('vault:showAllCurrencies', { count: currencies.length })}
              </Button>
            )
          ) : null}
        </header>
        {shown.map((s) => (
          <div key={s.currency} className="bv-vault-forex-row" data-currency={s.currency}>
            <div className="bv-vault-forex-net">
              <span>{s.currency}</span>
              <strong>{formatMoney(s.net, s.currency)}</strong>
            </div>
            <dl>
              {FOREX_FIGURES.map(([key, label]) => (
                <div key={key}>
                  <dt>{t(label)}</dt>
                  <dd>{figure(s, key)}</dd>
                </div>
              ))}
            </dl>
          </div>
        ))}
      </article>
    </div>
  );
}

/** Where the business stands: fine gold, cash and each foreign currency, line by line. */
export function PositionSection({ showBranches, baseCurrency }: { showBranches: boolean; baseCurrency: string }) {
  const { t } = useTranslation();
  const sheet = useGetBalanceSheetQuery();
  const cash: Format = (v) => formatMoney(v, baseCurrency);
  let content;
  if (sheet.isError && !sheet.isFetching) content = <SectionFailure onRetry={() => void sheet.refetch()} />;
  else if (!sheet.data) content = <Skeleton className="bv-vault-placeholder" />;
  else {
    const view = balanceSheetOf(sheet.data, showBranches);
    content = (
      <div className={`bv-vault-cards ${busy_fade(sheet.isFetching)}`}>
        <UnitCard unit={GOLD} section={view.gold} format={formatGold} notes={view.gold.notes} showBranches={showBranches} />
        <UnitCard unit={CASH} section={view.cash} format={cash} showBranches={showBranches} />
        {view.currencies.length > 0 ? <ForexCard currencies={view.currencies} /> : null}
      </div>
    );
  }
  return (
    <section data-slot="vault-position" data-tour="vault.position" className="bv-vault-section" aria-label={t('vault:sectionPosition')}>
      <h2 className="bv-vault-section-title">{t('vault:sectionPosition')}</h2>
      <BusyBar busy={sheet.isFetching && !!sheet.data} />
      {content}
    </section>
  );
}
