#pragma once
// A main-window context with an editor window over the in-memory fakes.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/store/card_store.h"
#include "core/store/cipher.h"
#include "core/text/gbk.h"
#include "fake/fake_editor_view.h"
#include "fake/gbk_print.h"
#include "unit/card_view_fixture.h"

namespace tessaly::testing {

class EditorTest : public MainContextTest {
 protected:
  // A session logged in to a classic store under its password: the store holds that password,
  // else a card save would be refused as written into a store of another password.
  EditorTest() {
    ctx.windows = &windows;
    EXPECT_TRUE(store.WriteStoreValue(sec::kConfig, "密码",
                                      EncipherText(state.Vault.password(), config::kFixedKey)));
  }

  Editor& OpenNew() {
    Editor& e = editor.Create(ctx);
    e.OpenNew();
    return e;
  }
  Editor& OpenEdit() {
    Editor& e = editor.Create(ctx);
    e.OpenEdit();
    return e;
  }

  // The plain CardCellText stored for the card, cut at its separator.
  std::vector<std::string> StoredCells(const std::string& name) const {
    std::string sep = store.ReadStoreValue(sec::kSeparator, name, ",");
    if (sep.empty()) sep = ",";
    return SplitBySeparator(
        DecipherText(store.ReadStoreValue(sec::kData, name), state.Vault.password()), sep);
  }
  std::string StoredText(const std::string& name) const {
    return DecipherText(store.ReadStoreValue(sec::kData, name), state.Vault.password());
  }
  std::vector<std::string> GridRow(int r) const {
    std::vector<std::string> row;
    for (int c = 0; c < grid.ColCount(); ++c) row.push_back(grid.GetCellText(r, c));
    return row;
  }
  std::string StoreBytes() const {
    std::ifstream in(store.StoreFilePath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fake::FakeWindows windows;
  fake::FakeEditorView editor;
};

}  // namespace tessaly::testing
