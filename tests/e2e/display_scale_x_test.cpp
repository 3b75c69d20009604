// The stage on desktops whose font DPI is not 96: Xft/DPI published by an
// XSETTINGS daemon (as GNOME's text scaling, XFCE's custom DPI or KDE's
// forced font DPI do), and QT_SCALE_FACTOR or QT_FONT_DPI as a user sets
// them. Every sprite shows its pose at a whole factor (below 192 dpi one
// screen pixel per picture pixel, two from 192, three from 288): window,
// shape and picture alike. Every caption fits its box, at the desktop's DPI
// where it can.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include "assets/assets.h"
#include "desktop.h"
#include "menu_probe.h"
#include "outline_rects.h"
#include "platform/bmp.h"
#include "platform/qt/qt_scale.h"
#include "platform/qt/qt_platform.h"
#include "sprites/outlines.h"
#include "sprites/poses.h"
#include "stage/game.h"
#include "stage/identity.h"
#include "stage/stage.h"
#include "stage_placement.h"

namespace {

using e2e::ExpectedStage;
using e2e::OutlineRects;
using e2e::Placement;
using e2e::Rect;
using e2e::Round;
using namespace std::chrono_literals;

constexpr std::uint32_t kDesktopColour = 0x3a6ea5;

struct DpiCase {
  const char* name;
  int xftDpi;                    // published in XSETTINGS; 0: no daemon
  std::vector<std::string> env;  // what the user sets
  int scale;                     // screen pixels per picture pixel
  double textDpi;                // the DPI the texts follow where they fit
};

void PrintTo(const DpiCase& c, std::ostream* os) { *os << c.name; }

const DpiCase kCases[] = {
    {"Dpi72", 72, {}, 1, 72},
    {"Dpi75", 75, {}, 1, 75},
    {"Dpi86", 86, {}, 1, 86},
    {"Dpi96", 96, {}, 1, 96},
    {"NoXsettings", 0, {}, 1, 96},
    {"Dpi120", 120, {}, 1, 120},
    {"Dpi144", 144, {}, 1, 144},
    {"Dpi191", 191, {}, 1, 191},
    {"Dpi192", 192, {}, 2, 192},
    {"Dpi288", 288, {}, 3, 288},
    {"ScaleFactor2", 0, {"QT_SCALE_FACTOR=2"}, 2, 192},
    {"ScaleFactor1_5", 0, {"QT_SCALE_FACTOR=1.5"}, 1, 144},
    {"ScaleFactor1_5At144", 144, {"QT_SCALE_FACTOR=1.5"}, 2, 216},
    {"ScaleFactor2At86", 86, {"QT_SCALE_FACTOR=2"}, 1, 172},
    {"ScaleFactorHalfAt192", 192, {"QT_SCALE_FACTOR=0.5"}, 1, 96},
    {"ScaleFactorNotANumber", 120, {"QT_SCALE_FACTOR=big"}, 1, 120},
    {"FontDpi192", 0, {"QT_FONT_DPI=192"}, 2, 192},
};

// Game pixels of the screen, as the platform presents it.
int ToGame(int px, int scale) { return px >= 0 ? px / scale : -((-px + scale - 1) / scale); }

Rect ScreenRect(const Placement& p, int scale) {
  auto px = [scale](double twips) { return int(Round(twips / 15)) * scale; };
  return {px(p.left), px(p.top), px(p.width), px(p.height)};
}

std::vector<Rect> Scaled(std::vector<Rect> rects, int scale) {
  for (Rect& r : rects) r = {r.x * scale, r.y * scale, r.width * scale, r.height * scale};
  return rects;
}

bool InRects(const std::vector<Rect>& rects, int x, int y) {
  return std::any_of(rects.begin(), rects.end(), [&](const Rect& r) { return r.Contains(x, y); });
}

// Set in the process of its own (Qt reads the DPI once) that checks the
// captions; the daemon is its parent's.
constexpr char kCaptionChild[] = "DOSUKOI_CAPTIONS_CHILD";

class StageAtAnyDpi : public ::testing::TestWithParam<DpiCase> {
 protected:
  void SetUp() override {
    sprites::RGN_LoadData();
    if (std::getenv(kCaptionChild) != nullptr) return;
    ASSERT_EQ(desk.SelectionOwner("_XSETTINGS_S0"), 0u) << "another XSETTINGS daemon runs on this desktop";
    if (GetParam().xftDpi == 0) return;
    const std::string dir = DOSUKOI_E2E_OUTPUT_DIR;
    std::filesystem::create_directories(dir);
    config = dir + "/xsettingsd-" + GetParam().name + ".conf";
    // Xft/DPI is in 1024ths of a dot per inch.
    std::ofstream(config) << "Xft/DPI " << GetParam().xftDpi * 1024 << "\n";
    daemon = std::make_unique<e2e::Program>("/usr/bin/xsettingsd", std::vector<std::string>{"-c", config});
    ASSERT_TRUE(e2e::WaitUntil([&] { return desk.SelectionOwner("_XSETTINGS_S0") != 0; }, 10s))
        << "xsettingsd did not take the XSETTINGS selection";
  }

  void TearDown() override {
    if (!daemon) return;
    daemon->Kill();
    // The next case must not see this one's settings.
    EXPECT_TRUE(e2e::WaitUntil([&] { return desk.SelectionOwner("_XSETTINGS_S0") == 0; }, 5s));
  }

  e2e::Desktop desk;
  std::string config;
  std::unique_ptr<e2e::Program> daemon;
};

INSTANTIATE_TEST_SUITE_P(Desktops, StageAtAnyDpi, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DpiCase>& c) { return std::string(c.param.name); });

// Window, shape and picture of every sprite at the whole factor, placed by
// the stage's formulas on the screen divided by it.
TEST_P(StageAtAnyDpi, EverySpriteIsWholeAndUncut) {
  const int s = GetParam().scale;
  if (e2e::HasInputDevice()) desk.MouseMove(2, 2);
  e2e::Program game(DOSUKOI_EXE, {}, GetParam().env);
  const Rect work = desk.WorkArea();
  const auto expected = ExpectedStage(ToGame(desk.Screen().width, s), ToGame(work.bottom(), s));
  ASSERT_TRUE(desk.WaitForViewable("FrmMbox", 20s)) << "the stage never appeared";
  std::vector<std::pair<Placement, e2e::WindowId>> windows;
  for (const Placement& p : expected) {
    auto w = desk.WaitForRole(p.role, 5s);
    ASSERT_TRUE(w) << p.role;
    windows.emplace_back(p, *w);
  }
  e2e::WaitUntil(
      [&] {
        return std::all_of(windows.begin(), windows.end(),
                           [&](const auto& pw) { return desk.Geometry(pw.second) == ScreenRect(pw.first, s); });
      },
      5s);

  struct Shown {
    Rect rect;
    std::vector<Rect> outline;
    plat::Bitmap picture;
  };
  std::vector<Shown> shown;
  for (const auto& [p, w] : windows) {
    EXPECT_EQ(desk.Geometry(w), ScreenRect(p, s)) << p.role;
    if (p.pose < 0) continue;
    const sprites::PoseInfo& pose = sprites::kPoses[std::size_t(p.pose)];
    EXPECT_EQ(desk.Geometry(w).width, pose.widthPx * s) << p.role;
    EXPECT_EQ(desk.Geometry(w).height, pose.heightPx * s) << p.role;
    const auto outline = Scaled(OutlineRects(p.pose), s);
    EXPECT_EQ(desk.ShapeRectangles(w, e2e::ShapeKind::Bounding), outline) << p.role;
    if (!p.visible) continue;
    const auto bytes = assets::PoseBmp(p.pose);
    auto bitmap = plat::DecodeBmp(bytes.data(), bytes.size());
    ASSERT_TRUE(bitmap) << p.role;
    shown.push_back({desk.Geometry(w), outline, std::move(*bitmap)});
  }
  ASSERT_FALSE(::testing::Test::HasFailure());

  // Each picture pixel is an s × s block; the desktop shows around it.
  auto coveredBy = [&](int x, int y) {
    int n = 0;
    for (const Shown& sh : shown) n += sh.rect.Contains(x, y) && InRects(sh.outline, x - sh.rect.x, y - sh.rect.y);
    return n;
  };
  desk.Sync();
  const e2e::Capture screen = desk.GrabScreen();
  for (const Shown& sh : shown) {
    int checked = 0, inside = 0;
    for (int y = sh.rect.y; y < sh.rect.bottom(); ++y) {
      for (int x = sh.rect.x; x < sh.rect.right(); ++x) {
        if (!work.Contains(x, y)) continue;
        const bool in = InRects(sh.outline, x - sh.rect.x, y - sh.rect.y);
        inside += in;
        const int covers = coveredBy(x, y);
        if (!in && covers == 0) {
          ASSERT_EQ(screen.At(x, y), kDesktopColour) << "at " << x << ',' << y << " outside " << sh.rect;
        } else if (in && covers == 1) {
          ASSERT_EQ(screen.At(x, y), sh.picture.At((x - sh.rect.x) / s, (y - sh.rect.y) / s))
              << "at " << x << ',' << y << " inside " << sh.rect;
          ++checked;
        }
      }
    }
    EXPECT_GT(checked * 2, inside) << sh.rect;
  }
  EXPECT_TRUE(game.Running()) << "status " << game.ExitStatus();
}

// The font size in pixels Qt gives points at dpi.
int PixelsAt(double points, double dpi) { return int(std::lround(points * dpi / 72)); }

// The rectangle a label's text may use: inside the form, less a framed
// label's indent (half an 'x') toward its alignment.
QRect UsableBox(const QLabel& label, const QFont& font) {
  QRect box = label.contentsRect() & label.parentWidget()->rect().translated(-label.pos());
  const int indent = label.frameWidth() > 0 ? QFontMetrics(font).horizontalAdvance(QLatin1Char('x')) / 2 : 0;
  if (label.alignment() & Qt::AlignLeft) box.setLeft(box.left() + indent);
  if (label.alignment() & Qt::AlignRight) box.setRight(box.right() - indent);
  if (label.alignment() & Qt::AlignTop) box.setTop(box.top() + indent);
  return box;
}

// Inside the label's usable box, and under no shown control stacked above
// the label (the message box's "Click!").
bool Fits(const QLabel& label, const QFont& font) {
  const QRect box = UsableBox(label, font);
  const int flags = int(label.alignment()) | Qt::TextWordWrap;
  const QFontMetrics fm(font);
  const QRect used = fm.boundingRect(QRect(0, 0, box.width(), 100000), flags, label.text());
  if (used.width() > box.width() || used.height() > box.height()) return false;
  const QRect placed = fm.boundingRect(box, flags, label.text()).translated(label.pos());
  const QObjectList& siblings = label.parentWidget()->children();
  const auto self = std::find(siblings.begin(), siblings.end(), &label);
  return std::none_of(self + 1, siblings.end(), [&](const QObject* o) {
    const auto* w = qobject_cast<const QWidget*>(o);
    return w != nullptr && !w->isHidden() && w->geometry().intersects(placed);
  });
}

// A label's text fits its box, at the desktop's DPI where that fits, and
// never below the size in proportion to the pictures.
void ExpectCaptionFits(const QLabel& label, double points, const DpiCase& c) {
  const QString text = label.text();
  const int px = QFontInfo(label.font()).pixelSize();
  const int desktop = PixelsAt(points, c.textDpi);
  const int pictorial = PixelsAt(points, 96.0 * c.scale);
  if (desktop <= pictorial) {
    EXPECT_EQ(px, desktop) << text.toStdString();
    return;
  }
  EXPECT_GE(px, pictorial) << text.toStdString();
  EXPECT_LE(px, desktop) << text.toStdString();
  if (px > pictorial) {
    EXPECT_TRUE(Fits(label, label.font())) << text.toStdString() << " at " << px;
  }
  if (px < desktop) {
    QFont bigger = label.font();
    bigger.setPixelSize(px + 1);
    EXPECT_FALSE(Fits(label, bigger)) << text.toStdString() << " would fit at " << px + 1;
  }
}

// The game in this process as the program sets it up: the display scale
// taken over before Qt starts, then the platform and the forms, loaded.
struct GameInThisProcess {
  std::unique_ptr<plat::qt::QtPlatform> platform;
  std::unique_ptr<stage::Game> game;
  const QWidget* mbox = nullptr;
  const QLabel* label1 = nullptr;  // the message
  const QLabel* label2 = nullptr;  // "Click!"

  void Start() {
    const double userScale = plat::qt::TakeOverDisplayScale();
    static int argc = 1;
    static char name[] = "display_scale_x_test";
    static char* argv[] = {name, nullptr};
    ASSERT_EQ(QApplication::instance(), nullptr);
    new QApplication(argc, argv);
    platform = std::make_unique<plat::qt::QtPlatform>(userScale);
    game = std::make_unique<stage::Game>(*platform);
    stage::CreateForms(*game);
    stage::FrmBase_Load(*game);
    platform->DoEvents();
    mbox = QWidget::find(WId(game->FrmMbox.form->hwnd()));
    ASSERT_NE(mbox, nullptr);
    const auto labels = mbox->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    label1 = labels[0]->text() == QLatin1String("Click!") ? labels[1] : labels[0];
    label2 = labels[0] == label1 ? labels[1] : labels[0];
  }
};

// The game's own forms on the platform as the program sets it up.
void CheckCaptionsInThisProcess(const DpiCase& c) {
  GameInThisProcess in;
  ASSERT_NO_FATAL_FAILURE(in.Start());
  plat::qt::QtPlatform& platform = *in.platform;
  stage::Game& g = *in.game;
  const QLabel* label1 = in.label1;
  const QLabel* label2 = in.label2;
  ASSERT_EQ(platform.Scale(), c.scale);
  EXPECT_EQ(in.mbox->size(), QSize(105 * c.scale, 26 * c.scale));
  ExpectCaptionFits(*label2, 6.75, c);
  // With "Click!" shown over the message and without it, in either order.
  for (const char* text : {"熊さんと相撲", "一回目", "二回目", "三回目", "はっけよい", "のこった！", "栗之助の勝ち",
                           "熊さんの勝ち", "栗之助全勝", "つよいぞ栗之助"}) {
    g.FrmMbox.Label2->SetVisible(true);
    g.FrmMbox.Label1->SetCaption(text);
    ExpectCaptionFits(*label1, 9.75, c);
    g.FrmMbox.Label2->SetVisible(false);
    ExpectCaptionFits(*label1, 9.75, c);
    g.FrmMbox.Label2->SetVisible(true);
    ExpectCaptionFits(*label1, 9.75, c);
  }

  stage::mver_Click(g);
  platform.DoEvents();
  ASSERT_TRUE(g.frm_Version);
  const QWidget* box = QWidget::find(WId(g.frm_Version->hwnd()));
  ASSERT_NE(box, nullptr);
  const std::vector<std::pair<QString, double>> versionTexts = {
      {QString::fromUtf8(stage::kAppTitle), 11.25}, {QString::fromUtf8("マウス左右で押し、上下で投げ！"), 9}};
  for (const QLabel* l : box->findChildren<QLabel*>()) {
    double points = 9.75;  // the version line
    for (const auto& [text, pts] : versionTexts)
      if (l->text() == text) points = pts;
    ExpectCaptionFits(*l, points, c);
  }
  for (const QPushButton* b : box->findChildren<QPushButton*>()) {
    const QFontMetrics fm(b->font());
    EXPECT_LE(fm.horizontalAdvance(b->text()), b->width()) << b->text().toStdString();
    EXPECT_LE(fm.height(), b->height()) << b->text().toStdString();
  }
  // The menu shows at once; it is measured between pumps and then closed.
  stage::ShowPopupMenu(g);
  bool measured = false;
  e2e::PumpAMenu(platform, [&](QMenu& menu) {
    for (const QAction* a : menu.actions()) {
      if (a->isSeparator()) continue;
      EXPECT_LE(QFontMetrics(menu.font()).horizontalAdvance(a->text()),
                menu.actionGeometry(const_cast<QAction*>(a)).width())
          << a->text().toStdString();
    }
    measured = true;
    menu.close();
    return true;
  });
  EXPECT_TRUE(measured) << "no menu opened";
}

TEST_P(StageAtAnyDpi, EveryCaptionFitsItsBox) {
  if (std::getenv(kCaptionChild) != nullptr) {
    CheckCaptionsInThisProcess(GetParam());
    return;
  }
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string self = "--gtest_filter=" + std::string(info->test_suite_name()) + "." + info->name();
  std::vector<std::string> argv = {"env", std::string(kCaptionChild) + "=1"};
  argv.insert(argv.end(), GetParam().env.begin(), GetParam().env.end());
  argv.push_back(std::filesystem::read_symlink("/proc/self/exe").string());
  argv.push_back(self);
  EXPECT_EQ(e2e::Run(argv), 0);
}

// Set in the process of its own that sees the DPI change: the daemon's pid
// and configuration file.
constexpr char kChangeChild[] = "DOSUKOI_DPI_CHANGE_CHILD";

void WriteXftDpi(const std::string& file, int dpi) { std::ofstream(file) << "Xft/DPI " << dpi * 1024 << "\n"; }

void ChangeTheDpiUnderTheGame(pid_t daemon, const std::string& config) {
  GameInThisProcess in;
  ASSERT_NO_FATAL_FAILURE(in.Start());
  plat::qt::QtPlatform& platform = *in.platform;
  stage::Game& g = *in.game;
  const QWidget* mbox = in.mbox;
  const QWidget* ring = QWidget::find(WId(g.FrmBase.form->hwnd()));
  ASSERT_NE(ring, nullptr);
  const QLabel* label1 = in.label1;
  const QLabel* label2 = in.label2;
  ASSERT_EQ(QFontInfo(label1->font()).pixelSize(), 13);

  // Larger text, where the message does not fit at 144 dpi; then smaller.
  for (int dpi : {144, 72}) {
    WriteXftDpi(config, dpi);
    ASSERT_EQ(kill(daemon, SIGHUP), 0);
    ASSERT_TRUE(e2e::WaitUntil(
        [&] {
          platform.DoEvents();
          return QGuiApplication::primaryScreen()->logicalDotsPerInchY() == dpi;
        },
        10s))
        << "Qt never saw " << dpi << " dpi";
    platform.DoEvents();
    const DpiCase now{"changed", dpi, {}, 1, double(dpi)};
    EXPECT_EQ(platform.Scale(), 1);
    EXPECT_EQ(ring->size(), QSize(76, 13));
    EXPECT_EQ(mbox->size(), QSize(105, 26));
    ExpectCaptionFits(*label1, 9.75, now);
    ExpectCaptionFits(*label2, 6.75, now);
    g.FrmMbox.Label1->SetCaption("つよいぞ栗之助");
    ExpectCaptionFits(*label1, 9.75, now);
  }
}

// The font DPI changing while the game runs (GNOME's text scaling moved):
// the texts refit at once, the sprites keep the scale of the start.
TEST(StageAtAChangingDpi, TextsRefitAndSpritesKeepTheirScale) {
  if (const char* child = std::getenv(kChangeChild)) {
    const std::string value = child;
    const auto comma = value.find(',');
    ChangeTheDpiUnderTheGame(pid_t(std::stol(value.substr(0, comma))), value.substr(comma + 1));
    return;
  }
  e2e::Desktop desk;
  ASSERT_EQ(desk.SelectionOwner("_XSETTINGS_S0"), 0u) << "another XSETTINGS daemon runs on this desktop";
  const std::string dir = DOSUKOI_E2E_OUTPUT_DIR;
  std::filesystem::create_directories(dir);
  const std::string config = dir + "/xsettingsd-changing.conf";
  WriteXftDpi(config, 96);
  e2e::Program daemon("/usr/bin/xsettingsd", {"-c", config});
  ASSERT_TRUE(e2e::WaitUntil([&] { return desk.SelectionOwner("_XSETTINGS_S0") != 0; }, 10s));
  const std::string self = "--gtest_filter=StageAtAChangingDpi.TextsRefitAndSpritesKeepTheirScale";
  EXPECT_EQ(e2e::Run({"env", std::string(kChangeChild) + "=" + std::to_string(daemon.pid()) + "," + config,
                      std::filesystem::read_symlink("/proc/self/exe").string(), self}),
            0);
  daemon.Kill();
  EXPECT_TRUE(e2e::WaitUntil([&] { return desk.SelectionOwner("_XSETTINGS_S0") == 0; }, 5s));
}

}  // namespace
