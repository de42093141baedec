// A boolean field: "True" and "False" for the engine's 1 and 0.
#pragma once

#include "resultfield.h"

class TBooleanField : public ResultField {
public:
    TBooleanField();
    // Any other value (2, 'yes') is shown as stored, not taken for a truth.
    QString Text(const Value& value) const override;
};
