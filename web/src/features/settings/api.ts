// Printer configurations kept by the service, the audit log and the backup status.
import { query_url, seg } from '../../api/query';
import { as_record, data_of, nothing, tag } from '../../api/shape';
import { vostApi } from '../../api/vostApi';
import type { AuditLog, BackupStatus, Id, PrinterConfigRecord } from '../../domain/records';

export interface AuditLogsArgs {
  limit?: number;
  offset?: number;
  type?: string;
}

export const systemApi = vostApi.injectEndpoints({
  endpoints: (build) => ({
    listPrinterConfigs: build.query<PrinterConfigRecord[], void>({
      query: () => '/printer-configs',
      // Some services answer with a bare list.
      transformResponse: (answer: unknown) => {
        if (Array.isArray(answer)) return answer as PrinterConfigRecord[];
        const data = data_of(answer);
        return Array.isArray(data) ? (data as PrinterConfigRecord[]) : [];
      },
      providesTags: [tag('PrinterConfig', 'LIST')],
    }),
    savePrinterConfig: build.mutation<PrinterConfigRecord, Omit<PrinterConfigRecord, 'id'> & { id?: Id }>({
      query: (arg) => ({ url: '/printer-configs', method: 'POST', body: arg }),
      transformResponse: (answer: unknown) => {
        const data = as_record(answer)?.data;
        return (data !== undefined && data !== null ? data : answer) as PrinterConfigRecord;
      },
      invalidatesTags: [tag('PrinterConfig', 'LIST')],
    }),
    deletePrinterConfig: build.mutation<void, Id>({
      query: (id) => ({ url: `/printer-configs/${seg(id)}`, method: 'DELETE' }),
      transformResponse: nothing,
      invalidatesTags: [tag('PrinterConfig', 'LIST')],
    }),
    setDefaultPrinterConfig: build.mutation<void, Id>({
      query: (id) => ({ url: `/printer-configs/${seg(id)}/default`, method: 'POST' }),
      transformResponse: nothing,
      invalidatesTags: [tag('PrinterConfig', 'LIST')],
    }),
    getAuditLogs: build.query<AuditLog[], AuditLogsArgs | void>({
      query: (arg) =>
        query_url('/audit-logs', [
          ['limit', arg?.limit ?? 50],
          ['offset', arg?.offset ?? 0],
          ['type', arg?.type || undefined],
        ]),
      transformResponse: data_of,
      providesTags: [tag('AuditLog', 'LIST')],
    }),
    getBackupStatus: build.query<BackupStatus, void>({
      query: () => '/backup/status',
      transformResponse: data_of,
      providesTags: [tag('Backup', 'STATUS')],
    }),
  }),
});

export const {
  useListPrinterConfigsQuery,
  useSavePrinterConfigMutation,
  useDeletePrinterConfigMutation,
  useSetDefaultPrinterConfigMutation,
  useGetAuditLogsQuery,
  useGetBackupStatusQuery,
} = systemApi;
