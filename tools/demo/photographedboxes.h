#pragma once
// While it lives, real message boxes are shown and answered as the operator
// of the demonstration would: the paper prompt is photographed (as `paperShot`)
// and answered Yes, the printer set-up accepted, the next-invoice question
// answered No, a lone OK clicked.
#include "core/widgets/widgetdialogs.h"
#include "tools/demo/scenes.h"

#include <QString>
#include <QTimer>
#include <memory>

class PhotographedBoxes {
public:
    PhotographedBoxes(DemoContext& ctx, QString paperShot);
    ~PhotographedBoxes();

private:
    void step();

    DemoContext& ctx_;
    QString paperShot_;
    QTimer timer_;
    std::unique_ptr<DialogService> previous_;
};
