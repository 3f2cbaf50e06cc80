/*
 * Holds Form2's window as constant data fixed at compile time: the caption, an 838 by 753 client
 * area, an 11-pixel font, and 27 control entries in declaration order. The entries are handed out
 * by reference and span for the whole run of the program.
 */
#include "app/form2_definition.h"

namespace app {

namespace {

constexpr FormDefinition kForm2 = {
    "Installationsparametrar för Morvalla", 838, 753, "Tahoma", 11,
};

using K = ControlKind;

// Tab orders 0 to 15 are each used once, while the image and the ten labels take -1. The numbered
// labels all end at x 702 (581 + 121, 604 + 98), 14 px left of the button column at 716. Memo1,
// ComboBox1, Memo2 and DBGrid1 start hidden. Memo1 and DBGrid1 share the left strip from x 8 to
// 323.
constexpr ControlDefinition kControls[] = {
    {"Image1", K::kImage, 329, 8, 497, 89, "", -1, true},
    {"Label1", K::kLabel, 329, 120, 79, 13, "Databasbibliotek", -1, true},
    {"Label2", K::kLabel, 581, 120, 121, 13, "1. Justera Dagrapport.ini", -1, true},
    {"Label3", K::kLabel, 604, 162, 98, 13, "2. Ange kassatexter", -1, true},
    {"Label4", K::kLabel, 328, 168, 70, 13, "Tangenttexter", -1, true},
    {"Label5", K::kLabel, 531, 279, 171, 13, "4. Ladda ner och installera PDFPrint", -1, true},
    {"Label6", K::kLabel, 549, 319, 153, 13, "5. Ladda ner nya uppdateringar", -1, true},
    {"Label7", K::kLabel, 329, 495, 31, 13, "Label7", -1, true},
    {"Label8", K::kLabel, 329, 237, 113, 13, "Byt DBDir, databibliotek", -1, true},
    {"Label9", K::kLabel, 590, 199, 112, 13, "3. Skapa Tangenter.DB", -1, true},
    {"Label10", K::kLabel, 537, 357, 165, 13, "Ändra Vara från  15  toll 20 tecken", -1, true},
    {"Edit1", K::kEdit, 329, 139, 144, 21, "", 0, true},
    {"Memo1", K::kMemo, 8, 8, 315, 734, "", 1, false},
    {"Button1", K::kButton, 716, 115, 114, 25, "Visa INI", 2, true},
    {"Button2", K::kButton, 716, 154, 114, 25, "Visa tangenter", 3, true},
    {"ComboBox1", K::kComboBox, 329, 184, 145, 21, "ComboBox1", 4, false},
    {"Button3", K::kButton, 716, 274, 114, 25, "PDFPrinter", 5, true},
    {"Button4", K::kButton, 716, 392, 114, 25, "Avsluta", 6, true},
    {"Button5", K::kButton, 716, 314, 114, 25, "Uppdateringar", 7, true},
    {"DriveComboBox1", K::kDriveComboBox, 328, 264, 145, 19, "", 8, true},
    {"DirectoryListBox1", K::kDirectoryListBox, 329, 289, 145, 97, "", 9, true},
    {"FileListBox1", K::kFileListBox, 328, 392, 145, 97, "*.ini", 10, true},
    {"Button6", K::kButton, 716, 194, 114, 25, "Skapa Tangenter", 11, true},
    {"Memo2", K::kMemo, 329, 514, 342, 97, "", 12, false},
    {"Button7", K::kButton, 716, 234, 114, 25, "Visa Tangenter.DB", 13, true},
    {"DBGrid1", K::kDBGrid, 8, 28, 315, 589, "", 14, false},
    {"Button8", K::kButton, 716, 352, 114, 25, "Restruct Kassa", 15, true},
};

}  // namespace

const FormDefinition& Form2Definition() { return kForm2; }

// The span takes its size from the array, so an entry added to kControls shows up here with no
// other change.
std::span<const ControlDefinition> Form2Controls() { return kControls; }

}  // namespace app
