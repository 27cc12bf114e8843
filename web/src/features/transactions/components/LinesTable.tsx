import { useTranslation } from 'react-i18next';
import type { TransactionRecord } from '../../../domain/transaction';
import { type Head, lineSections } from '../rules/lineRows';

function HeadText({ head }: { head: Head }) {
  const { t } = useTranslation();
  return <>{'text' in head ? head.text : t(head.key, head.values)}</>;
}

/** The lines of an expanded record, in the layout its type asks for. */
export function LinesTable({ tx, baseCurrency }: { tx: TransactionRecord; baseCurrency: string }) {
  return (
    <div data-slot="transaction-lines" className="bv-tx-lines">
      {lineSections(tx, { base: baseCurrency }).map((s, i) => (
        <table key={i} data-layout={s.layout}>
          <thead>
            <tr>
              {s.heads.map((h, j) => (
                <th key={j} scope="col">
                  <HeadText head={h} />
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {s.rows.map((cells, r) => (
              <tr key={r}>
                {cells.map((c, j) => (
                  <td key={j}>{c}</td>
                ))}
              </tr>
            ))}
          </tbody>
          {s.footer.length > 0 && (
            <tfoot>
              {s.footer.map((f, r) => (
                <tr key={r}>
                  <th scope="row">
                    {f.label.map((h, j) => (
                      <HeadText key={j} head={h} />
                    ))}
                  </th>
                  {f.cells.map((c, j) => (
                    <td key={j}>{c}</td>
                  ))}
                </tr>
              ))}
            </tfoot>
          )}
        </table>
      ))}
    </div>
  );
}
