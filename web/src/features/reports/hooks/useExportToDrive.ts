import { useTranslation } from 'react-i18next';
import { useGetCompanyQuery } from '../../company';
import { show_error_toast, show_toast } from '../../../ui/toast';
import { useExportReportToDriveExcelMutation } from '../api';

/** Sends a sheet to Drive with the company's name; toasts the outcome. */
export function useExportToDrive() {
  const { t } = useTranslation();
  const { data: company } = useGetCompanyQuery();
  const [send, { isLoading }] = useExportReportToDriveExcelMutation();
  const run = async (sheet: { report_name: string; headers: string[]; rows: string[][] }, doneWithoutName: string) => {
    const name = typeof company?.name === 'string' && company.name.trim() !== '' ? company.name : undefined;
    try {
      const answer = await send({ ...(name ? { company_name: name } : {}), ...sheet }).unwrap();
      const file = answer?.file_name;
      show_toast('success', file ? t('reports:fileExportedToDrive', { name: `"${file}"` }) : doneWithoutName);
    } catch (error) {
      show_error_toast(error, t('reports:driveExportFailed'));
    }
  };
  return { run, busy: isLoading };
}
