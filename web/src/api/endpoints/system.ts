// Printer configurations kept by the service, the audit log and the backup status.
import { as_record, data_of, nothing, seg, tag, with_query, type ApiRecord, type Id } from '../shape';
import { vostApi } from '../vostApi';

export interface AuditLogsArgs {
  limit?: number;
  offset?: number;
  type?: string;
}

export const systemApi = vostApi.injectEndpoints({
  endpoints: (build) => ({
    listPrinterConfigs: build.query<ApiRecord[], void>({
      query: () => '/printer-configs',
      // Some services answer with a bare list.
      transformResponse: (answer: unknown) => {
        if (Array.isArray(answer)) return answer as ApiRecord[];
        const data = data_of(answer);
        return Array.isArray(data) ? (data as ApiRecord[]) : [];
      },
      providesTags: [tag('PrinterConfig', 'LIST')],
    }),
    savePrinterConfig: build.mutation<ApiRecord, ApiRecord>({
      query: (arg) => ({ url: '/printer-configs', method: 'POST', body: arg }),
      transformResponse: (answer: unknown) => {
        const data = as_record(answer)?.data;
        return (data !== undefined && data !== null ? data : answer) as ApiRecord;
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
    getAuditLogs: build.query<ApiRecord[], AuditLogsArgs | void>({
      query: (arg) =>
        with_query('/audit-logs', [
          ['limit', arg?.limit ?? 50],
          ['offset', arg?.offset ?? 0],
          ['type', arg?.type || undefined],
        ]),
      transformResponse: data_of<ApiRecord[]>,
      providesTags: [tag('AuditLog', 'LIST')],
    }),
    getBackupStatus: build.query<ApiRecord, void>({
      query: () => '/backup/status',
      transformResponse: data_of<ApiRecord>,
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
