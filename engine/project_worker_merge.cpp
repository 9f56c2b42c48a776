#include "engine/importer.h"
#include "engine/project_worker.h"

#include <exception>

namespace engine {

void DgHandle::MergeAuxItems() {
    try {
        DGImport importer(project_, nullptr);
        importer.MergeAuxItems();
    } catch (const std::exception&) {
        // The confirmation goes on with the mapping as it stands: the merge
        // keeps nothing of a failed run.
    }
}

}  // namespace engine
