// A page that mounts the UI kit and the shared list and number components, for the browser test
// of their keyboard paths and markers (e2e/kit.test.mjs). Built by e2e/lib/kitHarness.mjs; never
// part of the interface. What the components report lands in window.__kit.
import '../../src/styles/tokens.css';
import '../../src/ui/kit.css';
import '../../src/components/components.css';
import { useState, type JSX } from 'react';
import { createRoot } from 'react-dom/client';
import { I18nextProvider } from 'react-i18next';
import { DateRangeBar } from '../../src/components/DateRangeBar';
import { DecimalInput } from '../../src/components/DecimalInput';
import { GramFigure } from '../../src/components/GramFigure';
import { NumberCell } from '../../src/components/NumberCell';
import { Pager } from '../../src/components/Pager';
import { SearchableSelect } from '../../src/components/SearchableSelect';
import { setup_translations } from '../../src/i18n';
import { AuthError, AuthField, AuthPasswordInput, AuthSubmit } from '../../src/ui/auth-field';
import { Button } from '../../src/ui/button';
import { ConfirmDialog } from '../../src/ui/confirm-dialog';
import type { PickedRange } from '../../src/ui/dateRange';
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from '../../src/ui/dropdown-menu';
import { PillTabs } from '../../src/ui/pill-tabs';
import { ScreenDialog } from '../../src/ui/screen-dialog';
import { SegmentedControl } from '../../src/ui/segmented-control';
import {
  Sidebar,
  SidebarContent,
  SidebarInset,
  SidebarMenu,
  SidebarMenuButton,
  SidebarMenuItem,
  SidebarProvider,
  SidebarRail,
  SidebarTrigger,
} from '../../src/ui/sidebar';
import { TextInput } from '../../src/ui/input';
import { error_message } from '../../src/api/errors';
import { Toaster, show_error_toast, show_toast } from '../../src/ui/toast';
import { TooltipProvider } from '../../src/ui/tooltip';

interface KitRecord {
  confirms: number;
  outerEnters: number;
  segment: Record<string, string | null>;
  choice: string | null;
  numbers: Record<string, number | null>;
  page: number;
  menu: string[];
  submits: number;
}

declare global {
  interface Window {
    __kit: KitRecord;
    __kitBusy: (busy: boolean) => void;
  }
}

const kit: KitRecord = { confirms: 0, outerEnters: 0, segment: {}, choice: null, numbers: {}, page: 1, menu: [], submits: 0 };
window.__kit = kit;
// An ordinary handler of the page: the confirm dialog takes Enter before it.
window.addEventListener('keydown', (e) => {
  if (e.key === 'Enter') kit.outerEnters += 1;
});

function Confirming() {
  const [open, setOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  window.__kitBusy = setBusy;
  return (
    <section data-fixture="confirm">
      <Button onClick={() => setOpen(true)}>Sil</Button>
      <ConfirmDialog
        open={open}
        onOpenChange={setOpen}
        title="Kayıt silinsin mi?"
        description="Bu işlem geri alınamaz."
        confirmLabel="Sil"
        destructive
        busy={busy}
        onConfirm={() => {
          kit.confirms += 1;
        }}
      />
    </section>
  );
}

function Segments() {
  const [auto, setAuto] = useState<string | null>('gold');
  const [manual, setManual] = useState<string | null>('gold');
  const options = [
    { value: 'gold', label: 'Altın' },
    { value: 'cash', label: 'Nakit' },
    { value: 'forex', label: 'Döviz' },
  ];
  kit.segment = { auto, manual };
  return (
    <section data-fixture="segments">
      <SegmentedControl label="Otomatik" options={options} value={auto} onChange={setAuto} />
      <SegmentedControl label="Elle" options={options} value={manual} onChange={setManual} activation="manual" width="content" />
      <PillTabs tabs={options.map((o) => ({ key: o.value, label: o.label, badge: o.value === 'cash' ? 3 : 0 }))} active="none" onChange={() => undefined} sliding />
    </section>
  );
}

function Choosing() {
  const [value, setValue] = useState<string | null>(null);
  kit.choice = value;
  return (
    <section data-fixture="select">
      <SearchableSelect
        value={value}
        onChange={setValue}
        options={[
          { value: '1', label: 'İşlem Kuyumculuk', group: 'Müşteri' },
          { value: '2', label: 'Çağlar Altın', group: 'Toptancı' },
          { value: '3', label: 'Işık Atölye', group: 'Müşteri' },
        ]}
      />
    </section>
  );
}

function Numbers() {
  const [cell, setCell] = useState<number | null>(null);
  const [plain, setPlain] = useState<number | null>(null);
  const [limited, setLimited] = useState<number | null>(null);
  const [amount, setAmount] = useState<number | null>(12.5);
  const [signed, setSigned] = useState<number | null>(null);
  kit.numbers = { cell, plain, limited, amount, signed };
  return (
    <section data-fixture="numbers">
      <NumberCell aria-label="grouped" value={cell} onValueChange={setCell} navRow={0} navCol={1} unit="gr" mark="*" />
      <NumberCell aria-label="plain" value={plain} onValueChange={setPlain} grouping={false} />
      <NumberCell aria-label="limited" value={limited} onValueChange={setLimited} decimals={0} isAllowed={(v) => v === null || v <= 1000} />
      <DecimalInput aria-label="amount" value={amount} onValueChange={setAmount} currency="TRY" />
      <DecimalInput aria-label="signed" value={signed} onValueChange={setSigned} allowNegative currency="GRAM" />
      <span data-figure="gram">
        <GramFigure value={12.5} />
      </span>
      <span data-figure="dash">
        <GramFigure value={0.0004} dashNearZero />
      </span>
    </section>
  );
}

function Paging() {
  const [page, setPage] = useState(1);
  const [size, setSize] = useState(25);
  kit.page = page;
  return (
    <section data-fixture="pager">
      <div data-pager="empty">
        <Pager total={0} page={1} pageSize={25} onPageChange={() => undefined} />
      </div>
      <div data-pager="full">
        <Pager total={60} page={page} pageSize={size} onPageChange={setPage} pageSizes={[25, 50]} onPageSizeChange={setSize} />
      </div>
    </section>
  );
}

function Dates() {
  const [range, setRange] = useState<PickedRange | undefined>(undefined);
  const [allTime, setAllTime] = useState(false);
  return (
    <section data-fixture="dates">
      <DateRangeBar
        value={range}
        onChange={setRange}
        presets={['today', 'thisWeek', 'lastWeek', 'thisMonth']}
        allTime={{ label: 'Tüm Zamanlar', on: allTime, onChange: setAllTime }}
      />
    </section>
  );
}

function Menus() {
  return (
    <section data-fixture="menu">
      <DropdownMenu>
        <DropdownMenuTrigger asChild>
          <Button variant="outline">İşlemler</Button>
        </DropdownMenuTrigger>
        <DropdownMenuContent>
          <DropdownMenuItem onSelect={() => kit.menu.push('edit')}>Düzenle</DropdownMenuItem>
          <DropdownMenuSeparator />
          <DropdownMenuItem variant="destructive" onSelect={() => kit.menu.push('delete')}>
            Sil
          </DropdownMenuItem>
        </DropdownMenuContent>
      </DropdownMenu>
    </section>
  );
}

// A form dialog whose request fails: one toast, and the dialog stays with what was typed.
function Form() {
  const [open, setOpen] = useState(false);
  const [name, setName] = useState('');
  const failure = { status: 409, data: { error: { code: 'EXISTS', message: 'Kayıt var', details: [{ message: 'Ad kullanılıyor' }, { message: 'Kod kullanılıyor' }] } } };
  const send = () => {
    kit.submits += 1;
    // The hook's state and the rejected call both report the one failure.
    show_error_toast(failure, error_message(failure));
    show_error_toast(failure, error_message(failure));
  };
  return (
    <section data-fixture="form">
      <Button onClick={() => setOpen(true)}>Yeni</Button>
      <ScreenDialog
        open={open}
        onOpenChange={setOpen}
        title="Yeni kayıt"
        footer={
          <Button type="submit" form="kit-form">
            Kaydet
          </Button>
        }
      >
        <form
          id="kit-form"
          onSubmit={(e) => {
            e.preventDefault();
            send();
          }}
        >
          <TextInput aria-label="name" value={name} onChange={(e) => setName(e.target.value)} />
        </form>
      </ScreenDialog>
      <Button data-action="many-toasts" onClick={() => ['a', 'b', 'c', 'd', 'e'].forEach((t, i) => show_toast(i % 2 ? 'warning' : 'info', t))}>
        Beş
      </Button>
    </section>
  );
}

function SignIn() {
  return (
    <section data-fixture="auth">
      <form onSubmit={(e) => e.preventDefault()}>
        <AuthField label="Şifre" message="Şifre yanlış" tone="error">
          <AuthPasswordInput defaultValue="gizli" />
        </AuthField>
        <AuthError message="Giriş başarısız" />
        <AuthError message="" />
        <AuthSubmit busy>Giriş</AuthSubmit>
      </form>
    </section>
  );
}

function Navigation() {
  return (
    <section data-fixture="sidebar">
      <SidebarProvider>
        <Sidebar collapsible="icon">
          <SidebarContent>
            <SidebarMenu>
              <SidebarMenuItem>
                <SidebarMenuButton isActive tooltip="Ana Sayfa">
                  Ana Sayfa
                </SidebarMenuButton>
              </SidebarMenuItem>
            </SidebarMenu>
          </SidebarContent>
          <SidebarRail />
        </Sidebar>
        <SidebarInset>
          <SidebarTrigger />
        </SidebarInset>
      </SidebarProvider>
    </section>
  );
}

const fixtures: Record<string, () => JSX.Element> = {
  confirm: Confirming,
  segments: Segments,
  select: Choosing,
  numbers: Numbers,
  pager: Paging,
  dates: Dates,
  menu: Menus,
  form: Form,
  auth: SignIn,
  sidebar: Navigation,
};

// ?only=<name> mounts one fixture (the side navigation takes the whole window); by default all
// but the side navigation.
const only = new URLSearchParams(location.search).get('only');
const shown = only ? [only] : Object.keys(fixtures).filter((f) => f !== 'sidebar');
const i18n = setup_translations();

createRoot(document.getElementById('root')!).render(
  <I18nextProvider i18n={i18n}>
    <TooltipProvider>
      {shown.map((name) => {
        const Fixture = fixtures[name]!;
        return <Fixture key={name} />;
      })}
    </TooltipProvider>
    <Toaster closeLabel="Kapat" />
  </I18nextProvider>,
);
