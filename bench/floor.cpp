// The floor of the benchmarks: the least a Qt 6 Widgets program must do to
// put one frameless, shaped window on the screen. The game's start-up and
// memory are measured against it.
//
//   bench_floor [--windows N] [--label]
//
// --windows N shows N such windows (roles floor, floor1, ...), --label puts
// one line of Japanese text in the first, as the game's message box does:
// both tell apart what the game's extra windows and its text cost.
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <memory>
#include <vector>

namespace {

class Blob : public QWidget {
 public:
  Blob() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {}

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(200, 60, 40)); }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int count = 1;
  bool label = false;
  const QStringList args = QApplication::arguments();
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--label")) label = true;
    if (args[i] == QLatin1String("--windows") && i + 1 < args.size()) count = std::max(1, args[++i].toInt());
  }
  std::vector<std::unique_ptr<Blob>> windows;
  for (int i = 0; i < count; ++i) {
    auto w = std::make_unique<Blob>();
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setWindowRole(i == 0 ? QStringLiteral("floor") : QStringLiteral("floor%1").arg(i));
    w->resize(76, 34);
    w->move(600, 700 - 40 * i);
    w->setMask(QRegion(0, 0, 76, 34, QRegion::Ellipse));
    if (label && i == 0) {
      auto* text = new QLabel(QString::fromUtf8("熊さんと相撲"), w.get());
      QFont font(QString::fromUtf8("ＭＳ Ｐ明朝"));
      font.setPointSizeF(9.75);
      font.setBold(true);
      text->setFont(font);
      text->setAlignment(Qt::AlignCenter);
      text->setGeometry(0, 0, 76, 34);
    }
    w->show();
    windows.push_back(std::move(w));
  }
  return app.exec();
}
