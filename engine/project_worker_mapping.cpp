#include "engine/mapping.h"
#include "engine/project_worker.h"

#include <exception>

namespace engine {

void DgHandle::MarkAuditedRows() {
    if (!query_) return;
    engine::MarkAuditedRows(connection_, project_.kmlen);
}

void DgHandle::ConfirmMapping() {
    if (!query_) return;
    engine::ConfirmMapping(project_, [this](std::string_view sql) { ExecSQLShowingError(sql); });
}

void DgHandle::RemapFromTemplate() {
    if (!query_) return;
    try {
        engine::RemapFromTemplate(connection_, project_, [this](std::string_view sql) { ExecSQLShowingError(sql); });
    } catch (const std::exception&) {
        // The dialogs show the mapping as it now stands; a look-up that
        // stopped half-way leaves the rows it had not reached as they were.
    }
}

}  // namespace engine
