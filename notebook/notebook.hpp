// The notebook library as an application uses it: the one header to include. It names the public headers
// of the layers and nothing of their internals (the SQLite statements, the cache's tables and queue, the
// owner thread's requests, the synchronization pass, the SMB wire and sign-in, the listing files).
//
//   failures    the notebook library's failure values and their texts
//   servers     share connections, share enumeration and SMB failures in words
//   notebooks   the notebook handle, local or on a share; creating, renaming, moving, protecting and
//               deleting sections and groups, the recycle bin, unlocking, themes and tags, the discovered
//               tree, a notebook exported as a package
//   sections    an open section with its cache and synchronization worker, and its handle; the pages of
//               a section file read without opening it
//   packages    notebook packages read, unpacked and written, stand-alone section copies
//   background  the background engine of an open notebook and the statuses it records
//   copies      pages copied into another section as new pages
//   threads     the channels and poisonable values the library's own threads use, for the caller's threads
#pragma once

#include "notebook/errors/error.hpp"
#include "notebook/errors/notebook_error.hpp"
#include "notebook/errors/write_result.hpp"

#include "notebook/smb/connection.hpp"
#include "notebook/smb/failures.hpp"
#include "notebook/smb/shares.hpp"

#include "notebook/discover/tree.hpp"

#include "notebook/commands/create.hpp"
#include "notebook/commands/names.hpp"
#include "notebook/commands/notebook.hpp"
#include "notebook/commands/notebook_export.hpp"
#include "notebook/commands/recycle.hpp"
#include "notebook/commands/remove.hpp"
#include "notebook/commands/structure.hpp"
#include "notebook/commands/tags.hpp"
#include "notebook/commands/theme_styles.hpp"
#include "notebook/commands/themes.hpp"
#include "notebook/commands/unlock.hpp"

#include "notebook/cache/section_services.hpp"
#include "notebook/session/session.hpp"

#include "notebook/package/export.hpp"
#include "notebook/package/package.hpp"

#include "notebook/background/engine.hpp"
#include "notebook/background/state.hpp"

#include "notebook/merge/page_copies.hpp"
#include "notebook/owner/channel.hpp"
#include "notebook/owner/poison.hpp"
#include "notebook/owner/thread.hpp"
