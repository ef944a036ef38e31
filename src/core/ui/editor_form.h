#pragma once
// The card editor's form as data. Positions are client coordinates; the controls of 分组框1 are
// given relative to the group box, as the form draws them, and placed by adding its corner.
#include "core/session/form.h"

namespace tessaly {

// Control ids; the comment names each control as the form does.
enum EditorCtrl : int {
  kEdNameLabel = 301,   // 标签7
  kEdName,              // 名称编辑框
  kEdSerialLabel,       // 标签6
  kEdSerial,            // 序列号编辑框
  kEdCountsLabel,       // 标签4
  kEdRows,              // 行数编辑框
  kEdCountsTimesLabel,  // 标签5
  kEdCols,              // 列数编辑框
  kEdSizesLabel,        // 标签23
  kEdRowHeight,         // 行高编辑框
  kEdSizesTimesLabel,   // 标签28
  kEdColWidth,          // 列宽编辑框
  kEdColHeadersLabel,   // 标签1
  kEdColHeaders,        // 表头横编辑框
  kEdRowHeadersLabel,   // 标签2
  kEdRowHeaders,        // 表头纵编辑框
  kEdGroup,             // 分组框1
  kEdCardTemplate,      // 按钮2
  kEdAccountTemplate,   // 按钮3
  kEdClearRows,         // 按钮4
  kEdSeparatorLabel,    // 标签3
  kEdSeparator,         // 分隔符编辑框
  kEdSave,              // 按钮1
  kEdRowBox1 = 401,     // 第一行编辑框 .. 第二十编辑框: kEdRowBox1 + k - 1
  kEdRowLabel1 = 441,   // 第一行标签 .. 第二十行标签: kEdRowLabel1 + k - 1
};

inline constexpr int kEditorRowLineCount = 20;
inline constexpr int RowBoxId(int k) { return kEdRowBox1 + k - 1; }
inline constexpr int RowLabelId(int k) { return kEdRowLabel1 + k - 1; }

inline constexpr int kEditorLeft = 50, kEditorTop = 50, kEditorWidth = 459, kEditorHeight = 676;
inline constexpr int kEditorBaseHeight = 180;  // the window with no row line shown
inline constexpr int kEditorRowLineHeight = 25;

inline constexpr const char kEditorNewCaption[] = "新建";
inline constexpr const char kEditorEditCaption[] = "编辑器";
inline constexpr const char kEditorNotice[] =
    "注意：数据中不能含有和分隔符相同的部分！请按需修改分隔符！";

struct EditorControlForm {
  ControlForm form;   // kCustom for the group box, which the window draws itself
  int parent;         // kEdGroup for the controls inside 分组框1, else 0
  const char* name;   // the form's control name
};

inline constexpr EditorControlForm kEditorControls[] = {
    {{kEdNameLabel, 8, 4, 32, 24, "名称：", ControlKind::kLabel}, 0, "标签7"},
    {{kEdName, 78, 5, 130, 20, "", ControlKind::kEdit}, 0, "名称编辑框"},
    {{kEdSerialLabel, 8, 26, 48, 24, "序列号：", ControlKind::kLabel}, 0, "标签6"},
    {{kEdSerial, 78, 28, 130, 20, "", ControlKind::kEdit}, 0, "序列号编辑框"},
    {{kEdCountsLabel, 7, 52, 73, 24, "行数×列数：", ControlKind::kLabel}, 0, "标签4"},
    {{kEdRows, 79, 52, 33, 20, "10", ControlKind::kEdit}, 0, "行数编辑框"},
    {{kEdCountsTimesLabel, 133, 51, 15, 24, "×", ControlKind::kLabel}, 0, "标签5"},
    {{kEdCols, 152, 52, 31, 20, "8", ControlKind::kEdit}, 0, "列数编辑框"},
    {{kEdSizesLabel, 8, 74, 72, 24, "行高×列宽：", ControlKind::kLabel}, 0, "标签23"},
    {{kEdRowHeight, 79, 76, 49, 20, "18", ControlKind::kEdit}, 0, "行高编辑框"},
    {{kEdSizesTimesLabel, 132, 75, 15, 24, "×", ControlKind::kLabel}, 0, "标签28"},
    {{kEdColWidth, 152, 76, 49, 20, "40", ControlKind::kEdit}, 0, "列宽编辑框"},
    {{kEdColHeadersLabel, 8, 99, 48, 24, "横表头：", ControlKind::kLabel}, 0, "标签1"},
    {{kEdColHeaders, 78, 101, 370, 20, "1,2,3,4,5,6,7,8", ControlKind::kEdit}, 0, "表头横编辑框"},
    {{kEdRowHeadersLabel, 8, 124, 48, 24, "纵表头：", ControlKind::kLabel}, 0, "标签2"},
    {{kEdRowHeaders, 78, 125, 370, 20, "A,B,C,D,E,F,G,H,I,J", ControlKind::kEdit}, 0,
     "表头纵编辑框"},
    {{kEdGroup, 216, 1, 232, 95, nullptr, ControlKind::kCustom}, 0, "分组框1"},
    {{kEdCardTemplate, 8, 16, 72, 20, "密保卡模板", ControlKind::kButton}, kEdGroup, "按钮2"},
    {{kEdAccountTemplate, 88, 16, 72, 20, "帐号模板", ControlKind::kButton}, kEdGroup, "按钮3"},
    {{kEdClearRows, 8, 42, 152, 20, "清空数据", ControlKind::kButton}, kEdGroup, "按钮4"},
    {{kEdSeparatorLabel, 8, 68, 72, 19, "数据分隔符：", ControlKind::kLabel}, kEdGroup, "标签3"},
    {{kEdSeparator, 88, 67, 72, 20, ",", ControlKind::kEdit}, kEdGroup, "分隔符编辑框"},
    {{kEdSave, 166, 15, 58, 71, "保存", ControlKind::kButton}, kEdGroup, "按钮1"},
};

// Row line k: the edit box at x 78, 370×20, and its label at x 8.
struct EditorRowLineForm {
  int box_y;
  int label_y, label_w, label_h;
  const char* label_text;
  const char* box_name;
  const char* label_name;
};

inline constexpr int kEditorRowBoxX = 78, kEditorRowBoxW = 370, kEditorRowBoxH = 20;
inline constexpr int kEditorRowLabelX = 8;

inline constexpr EditorRowLineForm kEditorRowLineForms[kEditorRowLineCount] = {
    {149, 147, 64, 24, "第一行(A)：", "第一行编辑框", "第一行标签"},
    {173, 172, 64, 24, "第二行(B)：", "第二行编辑框", "第二行标签"},
    {197, 196, 64, 24, "第三行(C)：", "第三行编辑框", "第三行标签"},
    {223, 221, 64, 24, "第四行(D)：", "第四行编辑框", "第四行标签"},
    {247, 245, 64, 24, "第五行(E)：", "第五行编辑框", "第五行标签"},
    {271, 270, 64, 24, "第六行(F)：", "第六行编辑框", "第六行标签"},
    {295, 294, 64, 25, "第七行(G)：", "第七行编辑框", "第七行标签"},
    {319, 318, 64, 24, "第八行(H)：", "第八行编辑框", "第八行标签"},
    {343, 343, 72, 25, "第九行(I)：", "第九行编辑框", "第九行标签"},
    {368, 368, 72, 24, "第十行(J)：", "第十行编辑框", "第十行标签"},
    {393, 392, 72, 24, "第十一(K)：", "第十一编辑框", "第十一行标签"},
    {419, 418, 72, 24, "第十二(L)：", "第十二编辑框", "第十二行标签"},
    {444, 444, 72, 24, "第十三(M)：", "第十三编辑框", "第十三行标签"},
    {469, 468, 72, 24, "第十四(N)：", "第十四编辑框", "第十四行标签"},
    {494, 493, 72, 24, "第十五(O)：", "第十五编辑框", "第十五行标签"},
    {519, 518, 72, 24, "第十六(P)：", "第十六编辑框", "第十六行标签"},
    {544, 544, 72, 24, "第十七(Q)：", "第十七编辑框", "第十七行标签"},
    {569, 568, 72, 24, "第十八(R)：", "第十八编辑框", "第十八行标签"},
    {595, 594, 72, 24, "第十九(S)：", "第十九编辑框", "第十九行标签"},
    {620, 619, 72, 24, "第二十(T)：", "第二十编辑框", "第二十行标签"},
};

// Row box k's text when the form creates it.
inline constexpr const char* RowBoxInitialText(int k) { return k == 1 ? kEditorNotice : ""; }

}  // namespace tessaly
