#include "process/process_tools.h"

namespace tarnwick {

ProcessTools ProcessTools::system() {
    return ProcessTools{makeCommandRunner(), makeSignalSender(), makeProcessFacts(),
                        makeMonotonicClock()};
}

}  // namespace tarnwick
