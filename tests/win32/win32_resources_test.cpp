// dosukoi.exe carries its resources: the program icon (the 32 × 32,
// 16-colour picture of assets/icon.bmp, and the icon drawings at 16, 48 and
// 256 pixels), the version and the manifest that declares per-monitor DPI
// awareness, UTF-8, common controls 6 and the invoker's rights.
#include "platform/win32/win.h"
// After the platform: windows.h's macros must not meet the game's names.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/identity.h"

namespace {

using plat::win32::Wide;

class DosukoiExe : public testing::Test {
 protected:
  void SetUp() override {
    exe = LoadLibraryExW(Path().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(exe, nullptr) << "cannot open " << DOSUKOI_WIN_EXE;
  }
  void TearDown() override {
    if (exe != nullptr) FreeLibrary(exe);
  }
  static std::wstring Path() {
    // Wine's drive Z: is the Unix root.
    std::wstring path = L"Z:";
    for (const char* c = DOSUKOI_WIN_EXE; *c != 0; ++c) path += wchar_t(*c == '/' ? '\\' : *c);
    return path;
  }
  std::vector<std::uint8_t> Resource(LPCWSTR type, int id) const {
    HRSRC info = FindResourceW(exe, MAKEINTRESOURCEW(id), type);
    if (info == nullptr) return {};
    const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(exe, info)));
    return std::vector<std::uint8_t>(data, data + SizeofResource(exe, info));
  }

  HMODULE exe = nullptr;
};

std::uint32_t Field(const std::vector<std::uint8_t>& b, std::size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | b.at(at + std::size_t(i));
  return v;
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>{std::istreambuf_iterator<char>(in), {}};
}

// One entry of the icon group directory.
struct GroupEntry {
  std::uint32_t px, colours, bpp, bytes, id;
};

std::vector<GroupEntry> Entries(const std::vector<std::uint8_t>& group) {
  std::vector<GroupEntry> entries;
  if (group.size() < 6) return entries;
  for (std::size_t i = 0, at = 6; i < Field(group, 4, 2) && at + 14 <= group.size(); ++i, at += 14) {
    const std::uint32_t w = Field(group, at, 1);
    entries.push_back({w == 0 ? 256 : w, Field(group, at + 2, 1), Field(group, at + 6, 2), Field(group, at + 8, 4),
                       Field(group, at + 12, 2)});
  }
  std::sort(entries.begin(), entries.end(), [](const GroupEntry& a, const GroupEntry& b) { return a.px < b.px; });
  return entries;
}

TEST_F(DosukoiExe, ItsIconHoldsTheDrawingsAt16_32_48And256Pixels) {
  const std::vector<std::uint8_t> group = Resource(MAKEINTRESOURCEW(14), 1);  // RT_GROUP_ICON
  ASSERT_GE(group.size(), 6u);
  EXPECT_EQ(Field(group, 2, 2), 1u);  // an icon
  const std::vector<GroupEntry> entries = Entries(group);
  ASSERT_EQ(entries.size(), 4u);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::uint32_t px = std::array<std::uint32_t, 4>{16, 32, 48, 256}[i];
    ASSERT_EQ(entries[i].px, px);
    const std::vector<std::uint8_t> image = Resource(MAKEINTRESOURCEW(3), int(entries[i].id));  // RT_ICON
    ASSERT_EQ(image.size(), entries[i].bytes) << px;
    if (px == 32) continue;
    // The installed icons of the same size, whole-factor scaled from the drawings.
    EXPECT_EQ(image, ReadFile(DOSUKOI_SOURCE_DIR "/assets/icons/dosukoi-" + std::to_string(px) + ".png")) << px;
  }

  // 32 pixels: the 16-colour picture of assets/icon.bmp, with the same
  // palette and pixel rows and an all-opaque mask.
  const GroupEntry& e32 = entries[1];
  EXPECT_EQ(e32.colours, 16u);
  EXPECT_EQ(e32.bpp, 4u);
  const std::vector<std::uint8_t> image = Resource(MAKEINTRESOURCEW(3), int(e32.id));
  const std::vector<std::uint8_t> bmp = ReadFile(DOSUKOI_SOURCE_DIR "/assets/icon.bmp");
  ASSERT_GT(bmp.size(), 54u);
  ASSERT_GT(image.size(), 40u + 16 * 4 + 16 * 32);
  const std::uint32_t colours = Field(bmp, 46, 4) == 0 ? 16 : Field(bmp, 46, 4);
  const std::uint32_t pixelsAt = Field(bmp, 10, 4), rows = 16 * 32;
  EXPECT_EQ(Field(image, 4, 4), 32u);
  EXPECT_EQ(Field(image, 8, 4), 64u) << "the height counts the mask";
  EXPECT_TRUE(std::equal(bmp.begin() + 54, bmp.begin() + 54 + colours * 4, image.begin() + 40));
  const std::size_t imagePixels = 40 + 16 * 4;
  EXPECT_TRUE(std::equal(bmp.begin() + pixelsAt, bmp.begin() + pixelsAt + rows, image.begin() + imagePixels));
  EXPECT_TRUE(std::all_of(image.begin() + imagePixels + rows, image.end(), [](std::uint8_t b) { return b == 0; }));
}

// The system makes an icon of each size from the file's own image of that size.
class DosukoiExeIcon : public DosukoiExe, public testing::WithParamInterface<int> {};

TEST_P(DosukoiExeIcon, LoadsAtItsOwnSize) {
  const int px = GetParam();
  HICON icon = static_cast<HICON>(LoadImageW(exe, MAKEINTRESOURCEW(1), IMAGE_ICON, px, px, 0));
  ASSERT_NE(icon, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAP mask{};
  GetObjectW(info.hbmMask, sizeof mask, &mask);
  EXPECT_EQ(mask.bmWidth, px);
  // A mask without a colour bitmap holds both halves.
  EXPECT_EQ(mask.bmHeight, info.hbmColor != nullptr ? px : 2 * px);
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyIcon(icon);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DosukoiExeIcon, testing::Values(16, 32, 48, 256));

TEST_F(DosukoiExe, ItsVersionNamesTheProductAndItsVersion) {
  const std::vector<std::uint8_t> block = Resource(MAKEINTRESOURCEW(16), 1);  // RT_VERSION
  ASSERT_FALSE(block.empty());
  const auto value = [&](const wchar_t* name) -> std::wstring {
    void* text = nullptr;
    UINT length = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\041104B0\\") + name;
    if (!VerQueryValueW(block.data(), key.c_str(), &text, &length) || length == 0) return {};
    return std::wstring(static_cast<const wchar_t*>(text));
  };
  const std::wstring path = Path();
  EXPECT_EQ(value(L"ProductName"), Wide(plat::kAppTitle));
  EXPECT_EQ(value(L"ProductVersion"), Wide(plat::kAppVersion));
  EXPECT_EQ(value(L"FileVersion"), Wide(plat::kAppVersion));
  EXPECT_EQ(value(L"InternalName"), plat::kProgramNameW);
  EXPECT_EQ(value(L"OriginalFilename"), std::wstring(plat::kProgramNameW) + L".exe");
  EXPECT_EQ(value(L"OriginalFilename"), path.substr(path.find_last_of(L'\\') + 1)) << "the file is named otherwise";
  EXPECT_FALSE(value(L"FileDescription").empty());
  EXPECT_EQ(value(L"CompanyName"), Wide(DOSUKOI_DEVELOPERS));
  EXPECT_EQ(value(L"LegalCopyright").rfind(Wide(DOSUKOI_COPYRIGHT), 0), 0u) << "begins with the licence's notice";
  unsigned major = 0, minor = 0, patch = 0;
  ASSERT_EQ(std::sscanf(plat::kAppVersion, "%u.%u.%u", &major, &minor, &patch), 3);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, (major << 16) | minor);
  EXPECT_EQ(fixed->dwFileVersionLS, patch << 16);
  EXPECT_EQ(fixed->dwFileType, DWORD(VFT_APP));
}

TEST_F(DosukoiExe, ItsManifestAsksForPerMonitorDpiUtf8CommonControls6AndTheInvokersRights) {
  const std::vector<std::uint8_t> bytes = Resource(MAKEINTRESOURCEW(24), 1);  // RT_MANIFEST
  const std::string manifest(bytes.begin(), bytes.end());
  EXPECT_NE(manifest.find("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2"),
            std::string::npos);
  EXPECT_NE(manifest.find(">UTF-8</activeCodePage>"), std::string::npos);
  EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
  // No elevation prompt, and no installer detection guessing one.
  EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\""), std::string::npos);
}

}  // namespace
