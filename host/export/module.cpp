// The export module's entry table (host/common/modules.hpp).
#include "host/common/modules.hpp"
#include "host/export/export.hpp"
#include "host/export/screenshot.hpp"

// Gathers the module's recording, picture, chapter and version functions into one constant table
// of pointers, reached through a single unmangled symbol. Entries fill host::ExportModule's
// members by position, so their order must follow that struct's; extern "C" also gives the const
// object external linkage.
extern "C" const host::ExportModule intro_export_module = {&exporter::record,
                                                           &exporter::screenshot,
                                                           &exporter::contactSheet,
                                                           &exporter::chapters,
                                                           &exporter::writeScreenshot,
                                                           &exporter::libavcodecVersion,
                                                           &exporter::libavformatVersion,
                                                           &exporter::libavutilVersion,
                                                           &exporter::libpngVersion};
