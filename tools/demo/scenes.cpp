#include "tools/demo/scenes.h"

// One line per scene; a subsystem adds its scene here.
const std::vector<DemoScene>& demoScenes()
{
    static const std::vector<DemoScene> scenes = {
        {"foundation", &sceneFoundation},
        {"print", &scenePrint},
        {"masterdata", &sceneMasterdata},
        {"invoice", &sceneInvoice},
        {"declare", &sceneDeclare},
        {"issue", &sceneIssue},
        {"stock", &sceneStock},
        {"reports", &sceneReports},
        {"net", &sceneNet},
    };
    return scenes;
}
