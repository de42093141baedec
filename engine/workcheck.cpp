#include "engine/workcheck.h"

namespace {

class NeverStop : public WorkCheck {
public:
    bool keepGoing(WorkStage, qint64) override { return true; }
};

}  // namespace

WorkCheck& WorkCheck::never()
{
    static NeverStop check;
    return check;
}
