/*
 * Changes the lookup table's displayed values and execution inputs; each setter hands its member
 * and the new value to assign, so changes share one path, and none checks the value itself, so a
 * percentage or number text must be valid beforehand.
 */
#include "lut/lookup_table_state.h"

namespace soltara::lut {

void LookupTableState::setDownloadInfo(const QString& text) { assign(downloadInfo_, text); }

void LookupTableState::setDownloadProgress(int percent) { assign(downloadProgress_, percent); }

void LookupTableState::setDownloadAllowed(bool allowed) { assign(downloadAllowed_, allowed); }

void LookupTableState::setDownloading(bool running) { assign(downloading_, running); }

void LookupTableState::setTableStatus(const QString& text) { assign(tableStatus_, text); }

void LookupTableState::setHint(const QString& text) { assign(hint_, text); }

void LookupTableState::setTableToExecute(const QString& text) { assign(tableToExecute_, text); }

void LookupTableState::setExecutions(const QString& text) { assign(executions_, text); }

}  // namespace soltara::lut
