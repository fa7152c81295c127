#pragma once
// A paint device that records what a report paints: every run of text with its baseline
// origin and width, and every line and rectangle. A4 pages at 1200 dpi, as the printer has.
#include "reports/bandedreport.h"

#include <QLineF>
#include <QList>
#include <QPaintDevice>
#include <QRectF>
#include <QString>

#include <memory>

namespace PaintRecorder {

struct Text {
    int page = 0;
    QString text;
    QPointF origin; // start of the baseline
    double width = 0;
    double left() const { return origin.x(); }
    double right() const { return origin.x() + width; }
};

struct Page {
    QList<Text> texts;
    QList<QLineF> lines;
    QList<QRectF> rects;
};

class Device : public QPaintDevice {
public:
    explicit Device(QPageLayout::Orientation orientation);
    ~Device() override;
    QPaintEngine* paintEngine() const override;
    QRectF pageRect() const;
    QList<Page> pages;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;
    std::unique_ptr<Engine> engine_;
    QPageLayout::Orientation orientation_;
};

// Paints the report page by page onto a recording device.
QList<Page> record(const Report::BandedReport& report);

// The texts of a page joined in reading order of one band: those whose baseline lies within
// `tolerance` of `baseline`.
QList<Text> onBaseline(const Page& page, double baseline, double tolerance = 1);
// First run of text equal to `text` (or containing it when `contains`), nullptr when none.
const Text* find(const Page& page, const QString& text, bool contains = false);

} // namespace PaintRecorder
