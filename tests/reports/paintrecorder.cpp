/*
 * Records a report's painting instead of printing it. record() makes a Device with the report's
 * orientation and opens a QPainter on it; the painter's begin creates the first Page. The report's
 * new-page callback appends each later Page. The private Engine writes every text run, line and
 * rectangle into the last Page, so drawing always lands on the page most recently opened.
 * onBaseline and find then query the recorded pages.
 */
#include "tests/reports/paintrecorder.h"

#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>

#include <cmath>

namespace PaintRecorder {

namespace {
// Resolution of the recorded page; an A4 width of 210 mm comes out as 210 × 1200 / 25.4 ≈ 9921
// device units.
constexpr int kDpi = 1200;
}

// Keeps text runs, lines and rectangles; it ignores painter state, pixmaps and polygons, so those
// leave no trace in a Page.
class Device::Engine : public QPaintEngine {
public:
    // Declaring every feature keeps QPainter from emulating operations, so text reaches
    // drawTextItem as text items rather than as paths.
    explicit Engine(Device* device) : QPaintEngine(QPaintEngine::AllFeatures), device_(device) {}
    bool begin(QPaintDevice*) override
    {
        // A page is added only when none exists, so a repeated begin does not reset or duplicate
        // the first page.
        if (device_->pages.isEmpty())
            device_->pages.append(Page{});
        return true;
    }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        Text t;
        // Page index of the run is that of the current last page, which the new-page callback in
        // record() advances.
        t.page = int(device_->pages.size()) - 1;
        t.text = item.text();
        // The painter's point here is the start of the baseline, which the tests compare across
        // runs of one band.
        t.origin = p;
        t.width = item.width();
        device_->pages.last().texts << t;
    }
    void drawLines(const QLineF* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            device_->pages.last().lines << lines[i];
    }
    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            device_->pages.last().rects << rects[i];
    }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    Type type() const override { return QPaintEngine::User; }

private:
    Device* device_;
};

Device::Device(QPageLayout::Orientation orientation)
    : engine_(std::make_unique<Engine>(this)), orientation_(orientation)
{
}

Device::~Device() = default;

QPaintEngine* Device::paintEngine() const { return engine_.get(); }

// A4 size in millimetres converted to device units at kDpi, giving about 9921 × 14031; landscape
// swaps the two sides.
QRectF Device::pageRect() const
{
    const QSizeF mm = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    const QSizeF px(mm.width() * kDpi / 25.4, mm.height() * kDpi / 25.4);
    return orientation_ == QPageLayout::Landscape ? QRectF(QPointF(), px.transposed()) : QRectF(QPointF(), px);
}

int Device::metric(PaintDeviceMetric metric) const
{
    const QRectF r = pageRect();
    switch (metric) {
    case PdmWidth: return int(r.width());
    case PdmHeight: return int(r.height());
    // Millimetres are recomputed from pageRect so they agree with the pixel size and kDpi.
    case PdmWidthMM: return int(r.width() * 25.4 / kDpi);
    case PdmHeightMM: return int(r.height() * 25.4 / kDpi);
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return kDpi;
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 32;
    case PdmDevicePixelRatio: return 1;
    // Follows Qt's own scale factor, so a device pixel ratio of 1 is reported in the scaled form
    // Qt expects.
    case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
    default: return 0;
    }
}

QList<Page> record(const Report::BandedReport& report)
{
    Device device(report.page.orientation);
    QPainter p(&device);
    // Each page break the report asks for appends an empty Page, and painting after it is recorded
    // there.
    report.paint(p, device.pageRect(), [&device] { device.pages.append(Page{}); });
    // The painter is ended before the pages are returned, so every paint call has reached the
    // engine.
    p.end();
    return device.pages;
}

QList<Text> onBaseline(const Page& page, double baseline, double tolerance)
{
    QList<Text> out;
    for (const Text& t : page.texts)
        if (std::abs(t.origin.y() - baseline) <= tolerance)
            out << t;
    // Sorting by left edge puts the band's runs in reading order, whatever order they were painted
    // in.
    std::sort(out.begin(), out.end(), [](const Text& a, const Text& b) { return a.left() < b.left(); });
    return out;
}

// The returned pointer points into `page` and is only valid while that Page exists unchanged.
const Text* find(const Page& page, const QString& text, bool contains)
{
    for (const Text& t : page.texts)
        if (contains ? t.text.contains(text) : t.text == text)
            return &t;
    return nullptr;
}

} // namespace PaintRecorder
