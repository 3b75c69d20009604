// dosukoi.exe carries its resources: the program icon (the 32 × 32,
// 16-colour picture of assets/icon.bmp), the version and the manifest that
// declares per-monitor DPI awareness, UTF-8 and common controls 6.
#include "platform/win32/win.h"
// After the platform: windows.h's macros must not meet the game's names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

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

TEST_F(DosukoiExe, ItsIconIsThe32By32SixteenColourPictureOfTheAssets) {
  const std::vector<std::uint8_t> group = Resource(MAKEINTRESOURCEW(14), 1);  // RT_GROUP_ICON
  ASSERT_EQ(group.size(), 6u + 14u) << "one icon image";
  EXPECT_EQ(Field(group, 2, 2), 1u);   // an icon
  EXPECT_EQ(Field(group, 4, 2), 1u);   // one image
  EXPECT_EQ(Field(group, 6, 1), 32u);  // width
  EXPECT_EQ(Field(group, 7, 1), 32u);  // height
  EXPECT_EQ(Field(group, 8, 1), 16u);  // colours
  EXPECT_EQ(Field(group, 12, 2), 4u);  // bits per pixel
  const std::uint32_t id = Field(group, 18, 2);

  const std::vector<std::uint8_t> image = Resource(MAKEINTRESOURCEW(3), int(id));  // RT_ICON
  ASSERT_EQ(image.size(), Field(group, 14, 4));
  std::ifstream in(DOSUKOI_SOURCE_DIR "/assets/icon.bmp", std::ios::binary);
  const std::vector<std::uint8_t> bmp{std::istreambuf_iterator<char>(in), {}};
  ASSERT_GT(bmp.size(), 54u);
  // The same palette and the same pixel rows, then an all-opaque mask.
  const std::uint32_t colours = Field(bmp, 46, 4) == 0 ? 16 : Field(bmp, 46, 4);
  const std::uint32_t pixelsAt = Field(bmp, 10, 4), rows = 16 * 32;
  EXPECT_EQ(Field(image, 4, 4), 32u);
  EXPECT_EQ(Field(image, 8, 4), 64u) << "the height counts the mask";
  EXPECT_TRUE(std::equal(bmp.begin() + 54, bmp.begin() + 54 + colours * 4, image.begin() + 40));
  const std::size_t imagePixels = 40 + 16 * 4;
  EXPECT_TRUE(std::equal(bmp.begin() + pixelsAt, bmp.begin() + pixelsAt + rows, image.begin() + imagePixels));
  EXPECT_TRUE(std::all_of(image.begin() + imagePixels + rows, image.end(), [](std::uint8_t b) { return b == 0; }));

  HICON icon = static_cast<HICON>(LoadImageW(exe, MAKEINTRESOURCEW(1), IMAGE_ICON, 32, 32, 0));
  EXPECT_NE(icon, nullptr);
  if (icon != nullptr) DestroyIcon(icon);
}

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
  EXPECT_EQ(value(L"ProductName"), L"どすこい栗之助");
  EXPECT_EQ(value(L"ProductVersion"), L"1.0.0");
  EXPECT_EQ(value(L"OriginalFilename"), L"dosukoi.exe");
  EXPECT_FALSE(value(L"FileDescription").empty());
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, (1u << 16) | 0u);
  EXPECT_EQ(fixed->dwFileType, DWORD(VFT_APP));
}

TEST_F(DosukoiExe, ItsManifestAsksForPerMonitorDpiUtf8AndCommonControls6) {
  const std::vector<std::uint8_t> bytes = Resource(MAKEINTRESOURCEW(24), 1);  // RT_MANIFEST
  const std::string manifest(bytes.begin(), bytes.end());
  EXPECT_NE(manifest.find("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2"),
            std::string::npos);
  EXPECT_NE(manifest.find(">UTF-8</activeCodePage>"), std::string::npos);
  EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
}

}  // namespace
