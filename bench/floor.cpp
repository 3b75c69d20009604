// The floor of the benchmarks: the least a Qt 6 Widgets program must do to
// put one frameless, shaped window on the screen. The game's start-up and
// memory are measured against it.
#include <QApplication>
#include <QPainter>
#include <QRegion>
#include <QWidget>

namespace {

class Blob : public QWidget {
 public:
  Blob() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), QColor(200, 60, 40));
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Blob w;
  w.setAttribute(Qt::WA_ShowWithoutActivating);
  w.setWindowRole(QStringLiteral("floor"));
  w.resize(76, 34);
  w.move(600, 700);
  w.setMask(QRegion(0, 0, 76, 34, QRegion::Ellipse));
  w.show();
  return app.exec();
}
