// Lint of the interface. Besides the usual checks it holds the direction of the folders:
//   domain ← (host, i18n, sound) ← api ← store ← features ← shell
// and the kit (ui/, components/, brand/) takes texts and handlers as props, never from the app.
// A wrong-way import is fixed by moving code down a layer, not by an exception here.
import { readdirSync } from 'node:fs';
import js from '@eslint/js';
import { createTypeScriptImportResolver } from 'eslint-import-resolver-typescript';
import { importX } from 'eslint-plugin-import-x';
import i18next from 'eslint-plugin-i18next';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';

/** Build constants every layer may read. */
const CONSTANTS = ['src/edition.ts', 'src/appConfig.ts'];

/** Each folder of src/ and the folders it may import besides itself and the constants. */
const LAYERS = {
  domain: [],
  host: ['domain'],
  i18n: ['domain'],
  sound: ['domain', 'host'],
  api: ['domain', 'host', 'i18n'],
  store: ['domain', 'host', 'i18n', 'sound', 'api'],
  pdf: ['domain', 'i18n'],
  features: ['domain', 'host', 'i18n', 'sound', 'api', 'store', 'pdf', 'ui', 'components', 'brand'],
  shell: ['domain', 'host', 'i18n', 'sound', 'api', 'store', 'pdf', 'features', 'ui', 'components', 'brand'],
  // The kit: primitives know nothing of the app; shared components may use pure domain rules
  // (number and date formatting) but no state, texts or requests.
  ui: [],
  components: ['ui', 'domain'],
  brand: ['ui'],
  styles: [],
};
const FOLDERS = [...Object.keys(LAYERS), 'test'];
const KIT = new Set(['ui', 'components', 'brand', 'styles']);

const layerZones = Object.entries(LAYERS).flatMap(([folder, allowed]) => {
  const forbidden = FOLDERS.filter((other) => other !== folder && !allowed.includes(other));
  const from = [...forbidden.map((other) => `src/${other}`), 'src/main.tsx', ...(KIT.has(folder) ? CONSTANTS : [])];
  return [
    {
      target: `src/${folder}`,
      from,
      message: `${folder}/ may import only ${[folder, ...allowed].join(', ')}: move the code down a layer`,
    },
  ];
});
for (const constant of CONSTANTS) {
  layerZones.push({ target: constant, from: 'src', except: CONSTANTS.map((c) => `./${c.slice(4)}`), message: 'build constants import nothing of the app' });
}

// Features reach each other, and the shell reaches a feature, only through its public index.ts.
const FEATURES = (() => {
  try {
    return readdirSync(new URL('./src/features', import.meta.url), { withFileTypes: true })
      .filter((entry) => entry.isDirectory())
      .map((entry) => entry.name);
  } catch {
    return [];
  }
})();
const featureZones = FEATURES.flatMap((feature) => [
  ...['src/shell', ...FEATURES.filter((f) => f !== feature).map((f) => `src/features/${f}`)].map((target) => ({
    target,
    from: `src/features/${feature}`,
    except: ['./index.ts'],
    message: `import features/${feature} through its index.ts`,
  })),
]);

export default tseslint.config(
  { ignores: ['dist/**', 'node_modules/**', 'e2e/**', 'scripts/**', 'icons/**', 'licenses/**', 'public/**'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ['**/*.{ts,tsx}'],
    languageOptions: {
      globals: { ...globals.browser },
      parserOptions: { ecmaFeatures: { jsx: true } },
    },
    plugins: { 'import-x': importX, 'react-hooks': reactHooks },
    settings: {
      ...importX.flatConfigs.typescript.settings,
      'import-x/resolver': undefined,
      'import-x/resolver-next': [createTypeScriptImportResolver({ project: './tsconfig.json' })],
    },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'error',
      'import-x/no-cycle': ['error', { ignoreExternal: true }],
      'import-x/no-self-import': 'error',
      'import-x/no-restricted-paths': ['error', { zones: [...layerZones, ...featureZones] }],
      'no-restricted-imports': [
        'error',
        {
          paths: [
            {
              name: 'react-redux',
              importNames: ['useSelector', 'useDispatch', 'useStore'],
              message: 'use the typed hooks of store/hooks.ts',
            },
          ],
        },
      ],
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_', caughtErrors: 'none' }],
    },
  },
  {
    // Every text the user reads comes from the translation tables: a literal in JSX fails, as
    // children or in an attribute other than the non-text ones below. Numbers, punctuation and
    // symbols alone are no text.
    files: ['src/**/*.tsx'],
    plugins: { i18next },
    rules: {
      'i18next/no-literal-string': [
        'error',
        {
          mode: 'jsx-only',
          message: 'a text in JSX comes from the translation tables (t)',
          'jsx-attributes': {
            exclude: [
              'className', 'style', 'key', 'id', 'ref', 'type', 'name', 'role', 'value', 'defaultValue', 'href', 'target',
              'rel', 'src', 'htmlFor', 'lang', 'dir', 'autoComplete', 'autoCapitalize', 'inputMode', 'method', 'as',
              'viewBox', 'd', 'fill', 'stroke.*', 'width', 'height', 'x', 'y', 'cx', 'cy', 'r', 'rx', 'ry', 'points',
              'transform', 'stopColor', 'stopOpacity', 'gradientUnits', 'gradientTransform', 'preserveAspectRatio',
              'data-.*', 'on[A-Z].*',
              'aria-(hidden|live|current|checked|busy|invalid|controls|describedby|labelledby|orientation|haspopup|expanded|selected|pressed|modal|atomic|relevant|sort|level|owns|activedescendant|disabled|required|autocomplete)',
              // Props of the kit and of the app's components that take names of variants, slots or screens.
              'variant', 'size', 'tone', 'mode', 'screen', 'side', 'align', 'orientation', 'kind', 'icon', 'slot', 'format',
              'position', 'offset', 'mobileOffset', 'captionLayout', 'activation', 'collapsible',
              // Route paths, and the signs and units around a number.
              'to', 'prefix', 'suffix',
            ],
          },
          // Key caps show the key's own name.
          'jsx-components': { exclude: ['Kbd'] },
          // The product's name (the word mark) is no translation either.
          words: { exclude: ['[\\s0-9!-/:-@[-`{-~·•…✓↵–—₺%]+', '[A-Z_-]+', /^\p{Emoji}+$/u, 'Brenvika'] },
        },
      ],
    },
  },
  {
    // The typed hooks are made here.
    files: ['src/store/hooks.ts'],
    rules: { 'no-restricted-imports': 'off' },
  },
  {
    // Tests and benchmarks build the real store or serve fake hosts across layers; what they
    // test still obeys the directions above.
    files: ['src/**/*.test.{ts,tsx}', 'src/**/*.bench.ts', 'src/test/**'],
    languageOptions: { globals: { ...globals.node } },
    rules: { 'import-x/no-restricted-paths': 'off' },
  },
  {
    files: ['*.config.{js,ts}'],
    languageOptions: { globals: { ...globals.node } },
  },
);
