/*
 * Registers each program screen with the screens registry under its object name, paired with a
 * factory that builds it under a given parent. The main window opens a screen by looking up that
 * name, so the names here must match exactly, including case.
 */
#include "app/screenlist.h"

#include "admin/addcz.h"
#include "admin/epass.h"
#include "admin/sys.h"
#include "admin/userqx.h"
#include "admin/ver.h"
#include "documents/rkth.h"
#include "documents/spbf.h"
#include "documents/spdb.h"
#include "documents/sprk.h"
#include "documents/spxs.h"
#include "documents/xsth.h"
#include "kit/screens.h"
#include "masterdata/hykzl.h"
#include "masterdata/jcscreens.h"
#include "masterdata/spzl.h"
#include "workorders/sk.h"
#include "workorders/skloc.h"
#include "workorders/ywd.h"
#include "workorders/zcdj.h"
#include "workorders/zcloc.h"

namespace mz {

namespace {

// Wraps one screens::add call for the given type. The lambda captures nothing and builds a new
// Screen under the parent it receives each time it is called.
template <typename Screen>
void add(const char *name)
{
    screens::add(QString::fromLatin1(name), [](QWidget *parent) { return new Screen(parent); });
}

} // namespace

// Must run before the main window opens any screen; runShell calls it right after installing the
// screen keys.
void registerProgramScreens()
{
    // Material documents.
    add<documents::Tsprkform>("sprkform");
    add<documents::Trkthform>("rkthform");
    add<documents::Tspxsform>("spxsform");
    add<documents::Txsthform>("xsthform");
    add<documents::TSpdbForm>("SpdbForm");
    add<documents::TspbfForm>("spbfForm");
    // Master data.
    add<masterdata::TSplbForm>("SplbForm");
    add<masterdata::TSpdwForm>("SpdwForm");
    add<masterdata::TCkzlForm>("CkzlForm");
    add<masterdata::TKhzlForm>("KhzlForm");
    add<masterdata::TGyszlForm>("GyszlForm");
    add<masterdata::TygzlForm>("ygzlForm");
    add<masterdata::ThykzlForm>("hykzlForm");
    add<masterdata::TSpzlForm>("SpzlForm");
    // Work orders and expenses.
    add<workorders::TywdForm>("ywdForm");
    add<workorders::TskForm>("skForm");
    add<workorders::TsklocForm>("sklocForm");
    add<workorders::TzcdjForm>("zcdjForm");
    add<workorders::TzclocForm>("zclocForm");
    // Administration.
    add<TAddczForm>("AddczForm");
    add<TePassForm>("ePassForm");
    add<TuserqxForm>("userqxForm");
    add<TSysForm>("SysForm");
    add<TverForm>("verForm");
}

} // namespace mz
