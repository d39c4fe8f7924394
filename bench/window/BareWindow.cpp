// vorn-bare-window: the yardstick for VornChart's own weight. It does the same visible job
// with nothing but Qt Widgets and a file read: every 1500 ms it opens the three tables'
// headers, reads each record count, and paints three bars with their counts. Whatever
// VornChart costs beyond this program is the monitor's own share.
// It draws in the widget's default font, one font where the monitor has two.
//
// Usage: vorn-bare-window DIR   (DIR holds TakipData.DB, TakipData2.DB and TakipData4.DB)

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

constexpr std::array<const char*, 3> TableNames = {"TakipData.DB", "TakipData2.DB", "TakipData4.DB"};
constexpr std::array<Qt::GlobalColor, 3> BarColours = {Qt::red, Qt::darkGreen, Qt::blue};
constexpr int TickMs = 1500;
// The record count is a little-endian 32-bit field at offset 6 of a table's header.
constexpr off_t CountOffset = 0x06;

std::int32_t ReadCount(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    unsigned char bytes[4];
    const ssize_t got = ::pread(fd, bytes, sizeof bytes, CountOffset);
    ::close(fd);
    if (got != static_cast<ssize_t>(sizeof bytes)) {
        return -1;
    }
    const std::uint32_t value =
        bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    return value > 0x7FFFFFFFu ? -1 : static_cast<std::int32_t>(value);
}

class BareWindow : public QWidget {
public:
    explicit BareWindow(std::string dir) : dir_(std::move(dir)) {
        setWindowTitle("Bare window");
        setFixedSize(427, 282);
        Refresh();
        connect(&timer_, &QTimer::timeout, this, &BareWindow::Refresh);
        timer_.start(TickMs);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const std::int32_t largest = std::max({counts_[0], counts_[1], counts_[2], std::int32_t{1}});
        for (std::size_t i = 0; i < counts_.size(); ++i) {
            const int left = 32 + 80 * static_cast<int>(i);
            const int full = 236;
            const int bar = counts_[i] <= 0 ? 0 : static_cast<int>(std::int64_t{full} * counts_[i] / largest);
            painter.fillRect(left, 8, 57, full, Qt::white);
            painter.fillRect(left, 8 + full - bar, 57, bar, BarColours[i]);
            painter.drawText(left, 260, QString::number(counts_[i]));
        }
    }

private:
    void Refresh() {
        for (std::size_t i = 0; i < TableNames.size(); ++i) {
            counts_[i] = ReadCount(dir_ + "/" + TableNames[i]);
        }
        // The monitor's gauges are redrawn on every tick, whether or not a count changed;
        // the same job redraws the bars every tick too.
        update();
    }

    std::string dir_;
    std::array<std::int32_t, 3> counts_{};
    QTimer timer_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: vorn-bare-window DIR\n", stderr);
        return 2;
    }
    QApplication application(argc, argv);
    BareWindow window(argv[1]);
    window.show();
    return application.exec();
}
