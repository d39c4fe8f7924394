// The cost of the window's drawing: one refresh tick's redraws (three gauges redrawn at
// once, three count labels marked and painted), and a full repaint of the window.
// In DejaVu Sans on a screen of the window's pixels, unless told otherwise:
//   VORN_LOOK_SCALE=2          on a screen of twice the pixels (an output of scale 2)
//   VORN_LOOK_FACE=<family>    in another face, "MS Sans Serif" the design's own
#include "../../tests/forms/look/LookWindow.h"
#include "forms/TApplication.h"
#include "paint/GaugePicture.h"
#include "platform/FontFace.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRegion>
#include <QScreen>
#include <QTemporaryFile>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

std::unique_ptr<look_test::LookWindow>& Window() {
    static std::unique_ptr<look_test::LookWindow> window;
    if (!window) {
        window = look_test::BuildWindow();
        look_test::ShowAndWait(*window);
    }
    return window;
}

// Counts alternate so that every tick changes every percentage and every label.
void OneTick(benchmark::State& state) {
    look_test::LookWindow& window = *Window();
    QWidget* widget = window.Widget();
    int count = 0;
    for (auto _ : state) {
        const int base = 1000 + (count++ % 2) * 500;
        const int counts[] = {base, base / 2, base / 3};
        for (forms::TCGauge* gauge : {window.CGauge1, window.CGauge2, window.CGauge3})
            gauge->SetMaxValue(base);
        window.CGauge1->SetProgress(counts[0]);
        window.CGauge2->SetProgress(counts[1]);
        window.CGauge3->SetProgress(counts[2]);
        window.Label1->SetCaption(std::to_string(counts[0]));
        window.Label2->SetCaption(std::to_string(counts[1]));
        window.Label3->SetCaption(std::to_string(counts[2]));
        // The labels' marked rectangles are painted now rather than at the next frame.
        QRegion marked;
        for (forms::TLabel* label : {window.Label1, window.Label2, window.Label3})
            marked += label->BoundsRect();
        widget->repaint(marked);
    }
}
BENCHMARK(OneTick)->Unit(benchmark::kMicrosecond);

void FullRepaint(benchmark::State& state) {
    QWidget* widget = Window()->Widget();
    for (auto _ : state)
        widget->repaint();
}
BENCHMARK(FullRepaint)->Unit(benchmark::kMicrosecond);

// A window's first frame: every picture composed afresh, as when the window first shows
// (the glyphs that fonts keep across windows are kept by then). Building the window from
// its design is not timed.
void FirstFrame(benchmark::State& state) {
    const qreal scale = QGuiApplication::primaryScreen()->devicePixelRatio();
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<look_test::LookWindow> window = look_test::BuildWindow();
        QWidget* widget = window->Widget();
        QImage image(QSize(qRound(widget->width() * scale), qRound(widget->height() * scale)),
                     QImage::Format_RGB32);
        image.setDevicePixelRatio(scale);
        state.ResumeTiming();
        widget->render(&image);
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(FirstFrame)->Unit(benchmark::kMicrosecond);

// A tick's value changes on a gauge of no window, so that no redraw hides what a change
// itself costs, telling assistive technology included when none listens.
void GaugeValueChanges(benchmark::State& state) {
    forms::TCGauge gauge(nullptr);
    int count = 0;
    for (auto _ : state) {
        const int base = 1000 + (count++ % 2) * 500;
        gauge.SetMaxValue(base);
        gauge.SetProgress(base / 3);
        benchmark::DoNotOptimize(gauge.PercentDone());
    }
}
BENCHMARK(GaugeValueChanges);

void ComposeGauge(benchmark::State& state) {
    forms::GaugePicture composer;
    const QFont font = forms::FontFace::Make(11, false);
    const qreal scale = QGuiApplication::primaryScreen()->devicePixelRatio();
    int percent = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            composer.Compose(QSize(57, 236), percent, Qt::red, Qt::white, font, scale).constBits());
        percent = (percent + 1) % 101;
    }
}
BENCHMARK(ComposeGauge)->Unit(benchmark::kMicrosecond);

// The offscreen platform on one screen of `scale` device pixels per pixel.
void UseScreenOfScale(const QByteArray& scale) {
    static QTemporaryFile config;
    if (!config.open())
        return;
    config.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1024, "height": 768, "dpr": )" +
                 scale + "}]}");
    config.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (const QByteArray scale = qgetenv("VORN_LOOK_SCALE"); !scale.isEmpty())
        UseScreenOfScale(scale);
    forms::ApplicationSettings settings;
    settings.font_family =
        qEnvironmentVariable("VORN_LOOK_FACE", QStringLiteral("DejaVu Sans")).toStdString();
    forms::TApplication application("look_bench", std::move(settings));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Window().reset();
    benchmark::Shutdown();
    return 0;
}
