/**
 * Every translation key the domain modules hand out, with its Turkish text where it is fixed
 * (null where the translation tables will supply it). The translation tables must hold each of
 * these keys; `TranslationKey` makes the compiler reject a key missing from this list.
 */
export const DOMAIN_TRANSLATION_KEYS = {
  // account types
  'glossary:customer': null,
  'glossary:workshop': null,
  'glossary:partner': null,
  'accounts:employee': null,
  'glossary:bank': null,
  'glossary:consignment': null,
  'glossary:bag': null,
  'glossary:expense': null,
  'glossary:branch': null,
  'glossary:headquarters': null,
  // risk bands and statuses
  'accounts:riskBandClean': 'Temiz',
  'accounts:riskBandWatch': 'İzlemede',
  'accounts:riskBandRisky': 'Riskli',
  'accounts:riskBandCritical': 'Kritik',
  'accounts:riskNoScore': 'Skor yok',
  'accounts:riskNoExposure': 'Borcu yok',
  'accounts:riskStatusExempt': 'Muaf tutuldu',
  'accounts:riskStatusWarmingUp': 'Defter henüz genç',
  'accounts:riskStatusBackfilled': 'Geçmiş veri baskın',
  'accounts:riskStatusLedgerDrift': 'Defter uyuşmazlığı',
  // base-currency exchange labels
  'transaction:forexToBaseLabel': 'Döviz → {{base}}',
  'transaction:baseToForexLabel': '{{base}} → Döviz',
  // balance PIN and reset code
  'errors:tooManyAttempts': 'Çok fazla deneme — bir süre bekleyin',
  'errors:wrongPin': 'Yanlış PIN',
  'errors:pinsDoNotMatch': "PIN'ler eşleşmiyor, tekrar deneyin",
  'auth:pinResetCodeLength': 'Kod 6 haneli olmalı.',
  // empty-result warnings of the transaction filter
  'transaction:emptyResultAllTypesExcluded':
    'Tüm işlem tipleri hariç tutuldu; hiçbir işlem tipi kalmadığı için liste boş gelecek.',
  'transaction:emptyResultAllAccountTypesExcluded':
    'Tüm cari tipleri hariç tutuldu; yalnız carisiz işlemler (spot alım/satım) listelenecek.',
  'transaction:emptyResultAccountsOutsideAccountTypes':
    'Seçili carilerin hiçbiri seçili cari tiplerine uymuyor; liste boş gelecek.',
  'transaction:emptyResultTypeNotAllowed':
    'Seçili işlem tipleri seçili carilerde ya da cari tiplerinde kullanılmıyor; liste boş gelecek.',
  'transaction:emptyResultMillesimalOnGoldlessTypes':
    'Seçili işlem tiplerinde altın satırı yok, milyem süzgeci hiçbir kayda uymaz; liste boş gelecek.',
  // date presets of the lists
  'common:today': 'Bugün',
  'common:thisWeek': 'Bu Hafta',
  'common:lastWeek': 'Geçen Hafta',
  'common:thisMonth': 'Bu Ay',
  'common:lastMonth': 'Geçen Ay',
  'common:thisYear': 'Bu Yıl',
  'common:lastYear': 'Geçen Yıl',
  // the local Bluetooth printer
  'common:bluetoothPrinter': 'Bluetooth Yazıcı',
  // customer tier thresholds
  'settings:tierFloorHint': "Tüm eşikler 0'dan büyük olmalı.",
  'settings:tierOrderError': 'Eşikler Gümüş < Altın < Platin olmalı.',
  // what an instant conversion turns the left-out side into
  'transaction:instantToFineGold': 'has altına',
  'transaction:instantToCash': 'nakde',
  'transaction:instantToForex': 'dövize',
} as const satisfies Record<string, string | null>;

export type TranslationKey = keyof typeof DOMAIN_TRANSLATION_KEYS;

/** Namespaces whose keys are codes of the service (looked up with the key test, not listed here). */
export const CODE_NAMESPACES = ['txTypes', 'notifTypes', 'ledger', 'errors'] as const;

/** A label handed to a screen: the key to translate and, where fixed, its Turkish text. */
export interface Label {
  key: TranslationKey;
  tr: string | null;
}

export function label(key: TranslationKey): Label {
  return { key, tr: DOMAIN_TRANSLATION_KEYS[key] };
}

/** The translation operations the domain needs; the translation layer provides the real one. */
export interface Translator {
  t(key: string, values?: Record<string, string | number>): string;
  exists(key: string): boolean;
}

function fill(text: string, values?: Record<string, string | number>): string {
  if (!values) return text;
  return text.replace(/\{\{(\w+)\}\}/g, (m, name: string) => (name in values ? String(values[name]) : m));
}

/** A translator over the Turkish texts of this list alone (keys without a text read as the key). */
export function turkishTextTranslator(extra: Record<string, string> = {}): Translator {
  const table: Record<string, string | null> = { ...DOMAIN_TRANSLATION_KEYS, ...extra };
  return {
    t: (key, values) => fill(table[key] ?? key, values),
    exists: (key) => typeof table[key] === 'string',
  };
}
