// Every fixed text of every window in both languages, as a breeder sees
// them after the language is applied: the texts below are written out once
// as data and each control is found by its name in its window.
#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QAbstractScrollArea>
#include <QHeaderView>
#include <QTableView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "dbcontrols/dbcontrols.h"
#include "platform/texts.h"
#include "search/search_page.h"
#include "tests/exchange/qstring_print.h"
#include "tests/shell/shell_fixture.h"
#include "views/multimedia_page.h"

namespace vdl::test {
namespace {

enum Kind { Caption, Hint, Title, Item, Titles };

// One row of expected text: which window and control to read, which property of it, an optional
// key, and the English and French texts; both texts are read with QString::fromUtf8, so accented
// literals compare as written.
struct Expected {
  // Object name of the window, resolved by window() against the global forms Form1, Form3, Form4,
  // Form6, Form7 and Form9 only.
  const char* window;
  // Object name of the control, searched recursively in the window; shown() faults unless exactly
  // one child has this name.
  const char* control;
  Kind kind;
  // For Item the key goes through toInt, so "1" selects the second radio item; for Title it must
  // equal the grid column's field name exactly.
  const char* key;  // the field of a column title, the index of an item
  const char* english;
  const char* french;
};

// Column titles and field labels of the breed records.
struct Vocabulary {
  // Database field name, matched exactly by vocabularyOf against the field of each grid column.
  const char* field;
  // English column title expected in every breed grid that shows this field, unless expectedTexts
  // overrides it for one grid.
  const char* title;
  const char* titleFrench;
  // English caption of the field; it is only used when seekLabel or breedLabel names a control to
  // carry it.
  const char* label;
  const char* labelFrench;
  // A null seekLabel adds no search-tab caption row, as for Person_id, Famc and Note.
  const char* seekLabel;   // on the search tab
  // One name serves two windows: expectedTexts adds a row for Form3 and another for Form4, so both
  // windows must use this object name.
  const char* breedLabel;  // in the breed editing and details windows
};

// Each entry turns into column-title rows for the breed grids plus up to three caption rows. For
// example, the Prefix entry expects "Species"/"Préfixe" on Form1 Label8 and on Label3 of both
// Form3 and Form4.
const Vocabulary kVocabulary[] = {
    {"Person_id", "Breed id", "Id personne", nullptr, nullptr, nullptr, nullptr},
    {"Surname", "Designator", "Nom", "Designator", "Nom", "Label2", "Label2"},
    {"Given", "Variety", "Prénom", "Variety", "Prénom", "Label1", "Label1"},
    {"Prefix", "Species", "Préfixe", "Species", "Préfixe", "Label8", "Label3"},
    {"Suffix", "Clone", "Suffixe", "Clone", "Suffixe", "Label9", "Label4"},
    {"Nickname", "Alias", "Surnom", "Alias", "Surnom", "Label10", "Label5"},
    {"Sex", "Sex", "Sexe", "Sex", "Sexe", "Label11", "Label6"},
    {"Birth_date", "Year", "Date naissance", "Year", "Date de naissance", "Label12", "Label7"},
    {"Birth_place", "Country", "Lieu naissance", "Country", "Lieu de naissance", "Label13", "Label8"},
    {"Death_date", "Growth habit", "Date décès", "Growth habit", "Date de décés", "Label14", "Label9"},
    {"Death_place", "Fruit color", "Lieu décès", "Fruit color", "Lieu de décés", "Label16", "Label10"},
    {"Burial_date", "Fruit size", "Date inhumation", "Fruit size", "Date d'inhumation", "Label17", "Label11"},
    {"Burial_place", "Vigor", "Lieu inhumation", "Vigor", "Lieu d'inhumation", "Label18", "Label12"},
    {"Afn", "Season", "Afn", "Season", "Afn", "Label19", "Label13"},
    {"Ssn", "Breeder", "Ssn", "Breeder", "Ssn", "Label20", "Label14"},
    {"Reference", "Bud break", "Reference", "Bud break", "Référence", "Label21", "Label15"},
    {"Famc", "Family", "Famille", nullptr, nullptr, nullptr, nullptr},
    {"Change_date", "Change date", "Date modification", "Change date", "Date modification", "Label22", "Label16"},
    {"Description", "Description", "Description", "Description", "Description", "Label23", "Label17"},
    {"Residence", "Main uses", "Residence", "Main uses", "Résidence", "Label24", "Label18"},
    {"Resid_date", "Hardiness", "Date residence", "Hardiness", "Dates résidence", "Label46", "Label19"},
    {"Resid_place", "Comment", "Lieu residence", "Comment", "Lieu de résidence", "Label47", "Label20"},
    {"Note", "Note", "Note", "Note", "Note", nullptr, "Label22"},
    {"Source", "Source", "Source", "Source", "Source", "Label48", "Label21"},
    {"Form_objet", "Form object", "Type objet", nullptr, nullptr, nullptr, nullptr},
    {"File_objet", "File object", "Fichier objet", "File", "Fichier", "Label127", nullptr},
    {"Title_objet", "Title object", "Titre objet", nullptr, nullptr, nullptr, nullptr},
    {"Father_id", "Pollen id", "Id père", nullptr, nullptr, nullptr, nullptr},
    {"Mother_id", "Seed id", "Id mère", nullptr, nullptr, nullptr, nullptr},
};

// Fixed rows that are checked in addition to the rows built from kVocabulary. One control may
// appear under two kinds, as BitBtn2 does with a Caption row and a Hint row, and each row is
// compared on its own.
const Expected kTexts[] = {
    {"Form1", "DBGrid2", Title, "Family_id", "Family id", "ID Famille"},
    {"Form1", "DBGrid2", Title, "Husband_id", "Pollen id", "ID Homme"},
    {"Form1", "DBGrid2", Title, "Wife_id", "Seed id", "ID Femme"},
    {"Form1", "DBGrid2", Title, "Note", "Note", "Note"},
    {"Form1", "DBGrid3", Title, "Person_id", "Breed id", "Id personne"},
    {"Form1", "DBGrid3", Title, "Form", "Form", "Type"},
    {"Form1", "DBGrid3", Title, "File_name", "File name", "Fichier"},
    {"Form1", "DBGrid3", Title, "Title", "Title", "Titre"},
    {"Form1", "DBGrid3", Title, "Note", "Note", "Note"},
    {"Form1", "DBGrid10", Title, "Source_id", "Source id", "Id Source"},
    {"Form1", "DBGrid10", Title, "Author", "Author", "Auteur"},
    {"Form1", "DBGrid10", Title, "Publication", "Publication", "Publication"},
    {"Form1", "DBGrid10", Title, "Repository", "Repository", "Conservatoire"},
    {"Form1", "DBGrid10", Title, "Texte", "Text", "Texte"},
    {"Form1", "DBGrid10", Title, "Abbreviation", "Abbreviation", "Abréviation"},
    {"Form1", "DBGrid10", Title, "Title", "Title", "Titre"},
    {"Form1", "DBGrid10", Title, "Note", "Note", "Note"},
    {"Form4", "DBGrid1", Title, "Person_id", "Breed id", "Id personne"},
    {"Form4", "DBGrid1", Title, "Form", "Form", "Type"},
    {"Form4", "DBGrid1", Title, "File_name", "File name", "Fichier"},
    {"Form4", "DBGrid1", Title, "Title", "Title", "Titre"},
    {"Form4", "DBGrid1", Title, "Note", "Note", "Note"},
    {"Form1", "_pedigree", Caption, nullptr, "PEDIGREE", "PEDIGREE"},
    {"Form1", "_persons", Caption, nullptr, "BREEDS", "PERSONNES"},
    {"Form1", "_multimedia", Caption, nullptr, "MULTIMEDIA", "MULTIMEDIA"},
    {"Form1", "_seek", Caption, nullptr, "<SEEK>", "<RECHERCHE>"},
    {"Form1", "_families", Caption, nullptr, "Families", "Familles"},
    {"Form1", "_sources", Caption, nullptr, "Sources", "Sources"},
    {"Form1", "BitBtn2", Caption, nullptr, "Modify", "Modifier"},
    {"Form1", "BitBtn13", Caption, nullptr, "Modify", "Modifier"},
    {"Form1", "BitBtn16", Caption, nullptr, "Modify", "Modifier"},
    {"Form1", "BitBtn3", Caption, nullptr, "Create", "Créer"},
    {"Form1", "BitBtn15", Caption, nullptr, "Create", "Créer"},
    {"Form1", "BitBtn18", Caption, nullptr, "Create", "Créer"},
    {"Form1", "BitBtn4", Caption, nullptr, "Delete", "Détruire"},
    {"Form1", "BitBtn14", Caption, nullptr, "Delete", "Détruire"},
    {"Form1", "BitBtn17", Caption, nullptr, "Delete", "Détruire"},
    {"Form1", "Label3", Caption, nullptr, "Number of families", "Nombre de familles"},
    {"Form1", "Label4", Caption, nullptr, "Number of breeds", "Nombre de personnes"},
    {"Form1", "Label5", Caption, nullptr, "Number of events", "Nombre d'événements"},
    {"Form1", "Label6", Caption, nullptr, "Number of sources", "Nombre de sources"},
    {"Form1", "Label7", Caption, nullptr, "Number of repositories", "Nombre de conservatoires"},
    {"Form1", "Label73", Caption, nullptr, "JOKERS :    %   = any number of characters (at least 1)", "JOKERS :    %   = n'importe quel nombre de caractères (au moins 1)"},
    {"Form1", "Label74", Caption, nullptr, " _   =  any single character", " _   =  n'importe quel caractère"},
    {"Form1", "Label77", Caption, nullptr, "Form (jpg, bmp...)", "Type (jpg, bmp...)"},
    {"Form1", "Label78", Caption, nullptr, "File name", "Fichier"},
    {"Form1", "Label79", Caption, nullptr, "Title", "Titre"},
    {"Form1", "Label120", Caption, nullptr, "Title", "Titre"},
    {"Form1", "Label80", Caption, nullptr, "Note", "Note"},
    {"Form1", "Label91", Caption, nullptr, "Note", "Note"},
    {"Form1", "Label92", Caption, nullptr, "Note", "Note"},
    {"Form1", "Label87", Caption, nullptr, "Breed", "Personne"},
    {"Form1", "Label88", Caption, nullptr, "Breed id from", "ID personne de "},
    {"Form1", "Label89", Caption, nullptr, "to", "à"},
    {"Form1", "Label109", Caption, nullptr, "to", "à"},
    {"Form1", "Label96", Caption, nullptr, "Family id", "ID famille"},
    {"Form1", "Label97", Caption, nullptr, "Pollen parent", "Homme"},
    {"Form1", "Label98", Caption, nullptr, "Seed parent", "Femme"},
    {"Form1", "Label104", Caption, nullptr, "Offspring", "Enfants"},
    {"Form1", "Label108", Caption, nullptr, "Family id from", "ID famille de "},
    {"Form1", "Label112", Caption, nullptr, "Source id", "ID source"},
    {"Form1", "Label114", Caption, nullptr, "Publication", "Publication"},
    {"Form1", "Label115", Caption, nullptr, "Families read", "Familles lues"},
    {"Form1", "Label116", Caption, nullptr, "Author", "Auteur"},
    {"Form1", "Label117", Caption, nullptr, "Repository", "Conservatoire"},
    {"Form1", "Label118", Caption, nullptr, "Text", "Texte"},
    {"Form1", "Label119", Caption, nullptr, "Abbreviation", "Abréviation"},
    {"Form1", "Label125", Caption, nullptr, "Families erased", "Familles supprimées"},
    {"Form1", "RadioGroup2", Item, "0", "Show multimedia only for selected breed", "Multimédia pour la personne séléctionnée seulement"},
    {"Form1", "RadioGroup2", Item, "1", "Show all multimedia in the database", "Voir tous les multimédia de la base de données"},
    {"Form1", "DBGrid4", Hint, nullptr, "Left or right click on one of the column captions to order-up this list", "Click droit ou gauche sur un des titres de colonne pour trier cette colonne"},
    {"Form1", "DBGrid7", Hint, nullptr, "Left or right click on one of the column captions to order-up this list", "Click droit ou gauche sur un des titres de colonne pour trier cette colonne"},
    {"Form1", "DBGrid8", Hint, nullptr, "Left or right click on one of the column captions to order-up this list", "Click droit ou gauche sur un des titres de colonne pour trier cette colonne"},
    {"Form1", "Label37", Hint, nullptr, "Click to jump to the pollen parent", "Cliquer pour sauter au père"},
    {"Form1", "Label25", Hint, nullptr, "Click to jump to the pollen parent", "Cliquer pour sauter au grand-père"},
    {"Form1", "Label31", Hint, nullptr, "Click to jump to the pollen parent", "Cliquer pour sauter au grand-père"},
    {"Form1", "Label28", Hint, nullptr, "Click to jump to the seed parent", "Cliquer pour sauter à la grand-mère"},
    {"Form1", "Label34", Hint, nullptr, "Click to jump to the seed parent", "Cliquer pour sauter à la grand-mère"},
    {"Form1", "Label40", Hint, nullptr, "Click to jump to the seed parent", "Cliquer pour sauter à la mère"},
    {"Form1", "Label43", Hint, nullptr, "Left or right click = See details for this breed", "Click droit ou gauche = Voir détails pour cette personne"},
    {"Form1", "Image3", Hint, nullptr, "Click one of the lines above to jump to a offspring", "Cliquer une des lignes ci-dessus pour sauter à l'enfant"},
    {"Form1", "DBGrid1", Hint, nullptr, "Column captions : Left click and drag to move column.     Right click to order column.", "Titres de colonnes : Click gauche et bouger pour déplacer la colonne.     Click droit pour trier cette colonne."},
    {"Form1", "BitBtn1", Hint, nullptr, "Preview or print returned records", "Visualiser ou imprimer les enregistrements trouvés"},
    {"Form1", "BitBtn2", Hint, nullptr, "Modify selected breed", "Modifier la personne selectionnée"},
    {"Form1", "BitBtn3", Hint, nullptr, "Create a new breed", "Créer une nouvelle personne"},
    {"Form1", "BitBtn4", Hint, nullptr, "Delete selected breed", "Détruire la personne selectionnée"},
    {"Form1", "BitBtn5", Hint, nullptr, "Launch search operation", "Lancer la recherche"},
    {"Form1", "BitBtn6", Hint, nullptr, "Empty filtration arguments", "Effacer les zones filtres"},
    {"Form1", "BitBtn7", Hint, nullptr, "Print all sources", "Imprimer les sources"},
    {"Form1", "BitBtn9", Hint, nullptr, "Shrink column width", "Réduire la largeur des colonnes"},
    {"Form1", "BitBtn13", Hint, nullptr, "Modify selected multimedia", "Modifier le multimédia selectionné"},
    {"Form1", "BitBtn14", Hint, nullptr, "Delete selected multimedia", "Détruire le multimédia selectionné"},
    {"Form1", "BitBtn15", Hint, nullptr, "Add a new multimedia", "Ajouter un nouveau multimédia"},
    {"Form1", "BitBtn16", Hint, nullptr, "Modify a source", "Modifier la source selectionnée"},
    {"Form1", "BitBtn17", Hint, nullptr, "Delete a source", "Détruire la source selectionnée"},
    {"Form1", "BitBtn18", Hint, nullptr, "Create a new source", "Créer une nouvelle source"},
    {"Form1", "BitBtn27", Hint, nullptr, "Write above data", "Ecrire les données ci-dessus"},
    {"Form1", "BitBtn30", Hint, nullptr, "Write above data", "Ecrire les données ci-dessus"},
    {"Form1", "BitBtn28", Hint, nullptr, "Cancel multimedia creation", "Annuler la création d'un multimédia"},
    {"Form1", "BitBtn29", Hint, nullptr, "Choose a multimedia file", "Choisir un fichier multimédia"},
    {"Form1", "BitBtn31", Hint, nullptr, "Cancel creation or modification", "Annuler la création ou la modification"},
    {"Form1", "BitBtn34", Hint, nullptr, "Abort export operation", "Abandonner l'export"},
    {"Form1", "BitBtn35", Hint, nullptr, "Clean unused family numbers", "Nettoyer les numéros de familles inutilisés"},
    {"Form1", "BitBtn36", Hint, nullptr, "Show or print family details", "Visualiser ou imprimer les détails familles"},
    {"Form1", "BitBtn37", Hint, nullptr, "Print selected breed", "Imprimer la personne selectionnée"},
    {"Form1", "BitBtn38", Hint, nullptr, "Widen column width", "Elargir les colonnes"},
    {"Form1", "BitBtn39", Hint, nullptr, "Genealogy tree type 2", "Arbre généalogique type 2"},
    {"Form1", "Edit_0_a", Hint, nullptr, "Type-in your search argument (Numerical value)", "Entrez votre argument de recherche (Valeur numérique)"},
    {"Form1", "Edit_0_b", Hint, nullptr, "Type-in your search argument (Numerical value)", "Entrez votre argument de recherche (Valeur numérique)"},
    {"Form1", "Edit_16_a", Hint, nullptr, "Type-in your search argument (Numerical value)", "Entrez votre argument de recherche (Valeur numérique)"},
    {"Form1", "Edit_16_b", Hint, nullptr, "Type-in your search argument (Numerical value)", "Entrez votre argument de recherche (Valeur numérique)"},
    {"Form1", "Edit_1", Hint, nullptr, "Type-in your search argument", "Entrez votre argument de recherche"},
    {"Form1", "Edit_2", Hint, nullptr, "Type-in your search argument", "Entrez votre argument de recherche"},
    {"Form1", "Edit_3", Hint, nullptr, "Type-in your search argument", "Entrez votre argument de recherche"},
    {"Form1", "Edit_4", Hint, nullptr, "Type-in your search argument", "Entrez votre argument de recherche"},
    {"Form1", "Edit_5", Hint, nullptr, "Type-in your search argument", "Entrez votre argument de recherche"},
    {"Form1", "Edit_6", Hint, nullptr, "Type-in your search argument", "Entrez votre argument de recherche"},
    {"Form1", "Edit_7", Hint, nullptr, "Type-in your search argument", "Entrez votre argument de recherche"},
    {"Form1", "Edit_8", Hint, nullptr, "Type-in your search argument", "Entrez votre argument de recherche"},
    {"Form1", "Edit_9", Hint, nullptr, "Type-in your search argument", "Entrez votre argument de recherche"},
    {"Form1", "Edit_10", Hint, nullptr, "Type-in your search argument", "Entrez votre argument de recherche"},
    {"Form1", "Edit_11", Hint, nullptr, "Type-in your search argument", "Entrez votre argument de recherche"},
    {"Form1", "Edit_12", Hint, nullptr, "Type-in your search argument", "Entrez votre argument de recherche"},
    {"Form1", "Edit_13", Hint, nullptr, "Type-in your search argument", "Entrez votre argument de recherche"},
    {"Form1", "Edit_14", Hint, nullptr, "Type-in your search argument", "Entrez votre argument de recherche"},
    {"Form1", "Edit_15", Hint, nullptr, "Type-in your search argument", "Entrez votre argument de recherche"},
    {"Form1", "Edit_16", Hint, nullptr, "Type-in your search argument", "Entrez votre argument de recherche"},
    {"Form1", "Edit_17", Hint, nullptr, "Type-in your search argument", "Entrez votre argument de recherche"},
    {"Form1", "Edit_18", Hint, nullptr, "Type-in your search argument", "Entrez votre argument de recherche"},
    {"Form1", "Edit_19", Hint, nullptr, "Type-in your search argument", "Entrez votre argument de recherche"},
    {"Form1", "Edit_20", Hint, nullptr, "Type-in your search argument", "Entrez votre argument de recherche"},
    {"Form1", "Edit_21", Hint, nullptr, "Type-in your search argument", "Entrez votre argument de recherche"},
    {"Form1", "Edit_22", Hint, nullptr, "Type-in your search argument", "Entrez votre argument de recherche"},
    {"Form1", "ToolButton2", Hint, nullptr, "Open an existing database", "Ouvrir une base de données existante"},
    {"Form1", "ToolButton3", Hint, nullptr, "Export as a Excel file", "Exporter comme fichier Excel"},
    {"Form1", "ToolButton4", Hint, nullptr, "Import from a Excel file", "Importer un fichier Excel"},
    {"Form1", "ToolButton6", Hint, nullptr, "Create a new database", "Créer une nouvelle base de données"},
    {"Form1", "ToolButton7", Hint, nullptr, "Check for doubles", "Rechercher les doublons"},
    {"Form1", "ToolButton8", Hint, nullptr, "Open the perpetual calendar", "Ouvrir le calendrier perpetuel"},
    {"Form1", "ToolButton9", Hint, nullptr, "Destroy a database", "Détruire une base de données"},
    {"Form1", "ToolButton10", Hint, nullptr, "Quit Verdanthelion", "Quitter Verdanthelion"},
    {"Form1", "ToolButton11", Hint, nullptr, "Open the help file", "Ouvrir le fichier d'aide"},
    {"Form1", "ToolButton12", Hint, nullptr, "Rename a database", "Renommer une base de données"},
    {"Form1", "ToolButton13", Hint, nullptr, "Backup the currently opened database", "Faire une sauvegarde zip de la base de données actuellement ouverte"},
    {"Form1", "ToolButton14", Hint, nullptr, "Unzip a back-up toward a database", "Décompresser une sauvegarde pour restaurer une base de données"},
    {"Form1", "ToolButton15", Hint, nullptr, "Open the 'To Do' notepad", "Ouvrir le bloc-notes 'A faire'"},
    {"Form1", "ToolButton16", Hint, nullptr, "Generate html files for Internet", "Créer des fichiers html pour Internet"},
    {"Form1", "ToolButton17", Hint, nullptr, "Configuration of Verdanthelion", "Configurer Verdanthelion"},
    {"Form1", "ToolButton20", Hint, nullptr, "Close current database", "Fermer la base de données"},
    {"Form3", "Label23", Caption, nullptr, "Pollen family", "Famille du père"},
    {"Form3", "Label24", Caption, nullptr, "Breed id", "ID personne"},
    {"Form3", "Label25", Caption, nullptr, "Breed family", "Famille personne"},
    {"Form3", "Label26", Caption, nullptr, "Pollen", "Père"},
    {"Form3", "Label27", Caption, nullptr, "Seed", "Mère"},
    {"Form3", "Label28", Caption, nullptr, "Pollen id", "ID père"},
    {"Form3", "Label29", Caption, nullptr, "Seed id", "ID mère"},
    {"Form3", "Label30", Caption, nullptr, "Seed family", "Famille de la mère"},
    {"Form3", "Label31", Caption, nullptr, "Picture file", "Fichier image"},
    {"Form3", "Label32", Caption, nullptr, "Picture  title", "Titre image"},
    {"Form3", "Label33", Caption, nullptr, "Picture form", "Type image"},
    {"Form3", "ComboBox3", Hint, nullptr, "Select the pollen parent in the drop-down list", "Selectionner le père dans une liste déroulante"},
    {"Form3", "ComboBox4", Hint, nullptr, "Select the seed parent in the drop-down list", "Selectionner la mère dans une liste déroulante"},
    {"Form3", "Edit1", Hint, nullptr, "Select a Jpeg or Bmp file for this breed", "Selectionner un fichier Jpeg ou Bmp pour cette personne"},
    {"Form4", "Label23", Caption, nullptr, "Multimedia", "Multimédia"},
    {"Form4", "Label24", Caption, nullptr, "Breed id", "ID personne"},
    {"Form4", "Label25", Caption, nullptr, "Breed family", "Famille personne"},
    {"Form4", "Label26", Caption, nullptr, "Pollen", "Père"},
    {"Form4", "Label27", Caption, nullptr, "Seed", "Mère"},
    {"Form4", "Label28", Caption, nullptr, "Pollen id", "ID père"},
    {"Form4", "Label29", Caption, nullptr, "Seed id", "ID mère"},
    {"Form4", "Label30", Caption, nullptr, "Pollen family", "Famille du père"},
    {"Form4", "Label31", Caption, nullptr, "Seed family", "Famille de la mère"},
    {"Form6", "BitBtn1", Caption, nullptr, "Create", "Créer"},
    {"Form6", "BitBtn2", Caption, nullptr, "Cancel creation", "Annuler la création"},
    {"Form6", "BitBtn3", Caption, nullptr, "Rename", "Renommer"},
    {"Form6", "Label1", Caption, nullptr, "Name of the new database", "Nom de la nouvelle base de données"},
    {"Form6", "Edit1", Hint, nullptr, "Type-in a name for this database", "Tapez un nom pour cette base de données"},
    {"Form7", "SG1", Titles, nullptr, "Num_family,Pollen_parent,Seed_parent", "Num_famille,Homme,Femme"},
    {"Form7", "Label1", Caption, nullptr, "**  PLEASE WAIT  **", "**  ATTENDRE SVP  **"},
    {"Form7", "BitBtn1", Hint, nullptr, "Print this family list", "Imprimer cette liste de familles"},
    {"Form7", "BitBtn2", Hint, nullptr, "Close this window", "Fermer cette fenêtre"},
    {"Form9", "Label1", Caption, nullptr, "Language", "Langue"},
    {"Form9", "Label2", Caption, nullptr, "Directory for databases", "Répértoire de sauvegarde"},
    {"Form9", "BitBtn1", Caption, nullptr, "Cancel", "Annule"},
    {"Form9", "BitBtn2", Caption, nullptr, "Validation", "Validation"},
    {"Form9", "BitBtn1", Hint, nullptr, "Close this window", "Fermer cette fenêtre"},
    {"Form9", "BitBtn2", Hint, nullptr, "Write above data", "Ecrire les données ci-dessus"},
    {"Form9", "ComboBox1", Hint, nullptr, "Enter E (English) or F (French)", "Entrer E (pour langue anglaise) ou F (pour langue française)"},
    {"Form9", "Edit1", Hint, nullptr, "Select a directory where your databases will be stored", "Selectionner un répértoire où vos bases de données seront sauvegardées"},
};

// The grids that title every column they show from the vocabulary, and
// whether they show every field.
const std::pair<const char*, bool> kBreedGrids[] = {
    {"DBGrid1", true}, {"DBGrid4", true},   {"DBGrid7", false},
    {"DBGrid8", false}, {"DBGrid14", false}, {"DBGrid15", false}};

// Linear search over all 29 entries; a field that is not listed gives nullptr, which expectedTexts
// reports as a failure for that grid column.
const Vocabulary* vocabularyOf(const QString& field) {
  for (const Vocabulary& v : kVocabulary)
    if (field == QLatin1String(v.field)) return &v;
  return nullptr;
}

// Form10 is not in this list, so no row of kTexts can name it. A form pointer that is still null
// is skipped, and the lookup then returns nullptr, which shown() reports as "no window".
QWidget* window(const char* name) {
  for (QWidget* w : std::initializer_list<QWidget*>{Form1, Form3, Form4, Form6, Form7, Form9})
    if (w && w->objectName() == QLatin1String(name)) return w;
  return nullptr;
}

// Fixture for the text tests: each test sets the global Language, usually calls
// Form1->ApplyLanguage, then reads controls through the global form pointers.
class Language_ : public ProgramDir {
 protected:
  void SetUp() override {
    ProgramDir::SetUp();
    // The tests reach every window through these globals, so the installed main window must be up
    // before any test body runs.
    showInstalledMainWindow();
  }

  // Every expected text, the vocabulary's included, for the grids and
  // windows as they are.
  std::vector<Expected> expectedTexts() {
    // The fixed table comes first, and derived rows are appended after it. Rebuilding on each call
    // reads the grids' columns as they are at that moment.
    std::vector<Expected> out(std::begin(kTexts), std::end(kTexts));
    // Per entry: one Form1 caption row when there is a seek label, and one row each for Form3 and
    // Form4 when there is a breed label. Given gives Form1 Label1, Form3 Label1 and Form4 Label1,
    // all expecting "Variety"/"Prénom".
    for (const Vocabulary& v : kVocabulary) {
      if (v.seekLabel) out.push_back({"Form1", v.seekLabel, Caption, nullptr, v.label, v.labelFrench});
      for (const char* w : {"Form3", "Form4"})
        if (v.breedLabel) out.push_back({w, v.breedLabel, Caption, nullptr, v.label, v.labelFrench});
    }
    // A grid flagged everyField is expected to title all 29 vocabulary fields. The others are
    // expected to title just the columns they actually hold.
    for (const auto& [grid, everyField] : kBreedGrids) {
      std::vector<const Vocabulary*> shown;
      // Fields are not checked against the grid here, so a column that DBGrid1 or DBGrid4 lacks
      // shows up later as "no column <field>" in shown().
      if (everyField) {
        for (const Vocabulary& v : kVocabulary) shown.push_back(&v);
      } else if (auto* g = Form1->findChild<DBGrid*>(grid)) {
        for (int i = 0; i < g->gridColumnCount(); ++i) {
          // A column with a field outside the vocabulary is reported as a failure and left out of
          // the expected rows.
          const Vocabulary* v = vocabularyOf(g->gridColumn(i).field);
          if (v) shown.push_back(v);
          else ADD_FAILURE() << grid << " shows " << g->gridColumn(i).field.toStdString();
        }
      }
      // Each listed grid must contribute at least one title; an empty list means the grid is
      // missing or shows no known field.
      EXPECT_FALSE(shown.empty()) << grid;
      for (const Vocabulary* v : shown) {
        // The default comes from the vocabulary. In DBGrid4 and DBGrid7 the English Prefix title
        // carries a trailing space, which matters because the texts are compared exactly.
        Expected e{"Form1", grid, Title, v->field, v->title, v->titleFrench};
        // The exceptions of the vocabulary.
        if ((grid == QLatin1String("DBGrid4") || grid == QLatin1String("DBGrid7")) &&
            e.key == QLatin1String("Prefix"))
          e.english = "Species ";
        // Only the English title is replaced, so DBGrid14's Given column still expects the
        // vocabulary's French "Prénom".
        if (grid == QLatin1String("DBGrid14") && e.key == QLatin1String("Given"))
          e.english = "Offspring name";
        out.push_back(e);
      }
    }
    // Returned by value; the callers iterate it once per language.
    return out;
  }

  // The text a control shows, or why it cannot be read.
  static QString shown(const Expected& e, QString* fault) {
    // Any fault is returned through the out parameter together with an empty string, so a caller
    // must test the fault before comparing the text.
    QWidget* w = window(e.window);
    if (!w) {
      *fault = "no window";
      return {};
    }
    // findChildren searches all descendants, so both a missing name and a duplicated name fail,
    // with the count in the message, such as "2 controls of that name".
    const auto found = w->findChildren<QWidget*>(e.control);
    if (found.size() != 1) {
      *fault = QString::number(found.size()) + " controls of that name";
      return {};
    }
    QWidget* c = found.front();
    const QString key = QString::fromUtf8(e.key);
    switch (e.kind) {
      // A tooltip is read from any widget type, so Hint rows need no type check.
      case Hint: return c->toolTip();
      case Caption:
        // A QTabWidget keeps its pages inside an internal stacked widget, so the tab widget is the
        // page's grandparent. This test runs before the label and button tests, so a page such as
        // _persons is read as its tab text.
        if (auto* tabs = qobject_cast<QTabWidget*>(c->parentWidget() ? c->parentWidget()->parentWidget() : nullptr))
          return tabs->tabText(tabs->indexOf(c));
        if (auto* l = qobject_cast<QLabel*>(c)) return l->text();
        // Covers push, tool and radio buttons alike through QAbstractButton.
        if (auto* b = qobject_cast<QAbstractButton*>(c)) return b->text();
        // A caption row on any other widget type falls through to "not a control of that kind".
        break;
      case Title:
        if (auto* g = qobject_cast<DBGrid*>(c)) {
          // A negative index means the grid has no column bound to that field.
          const int i = g->columnOfField(key);
          if (i >= 0) return g->gridColumn(i).title;
          *fault = "no column " + key;
          return {};
        }
        break;
      case Item:
        // The item is taken by the integer parsed from the key; no bound check is made here.
        if (auto* r = qobject_cast<RadioGroup*>(c)) return r->item(key.toInt())->text();
        break;
      case Titles:
        // The cells (0,0), (1,0) and (2,0) are joined with commas, so Form7 SG1 must read
        // "Num_family,Pollen_parent,Seed_parent" in English.
        if (auto* s = qobject_cast<StringGrid*>(c))
          return QStringList{s->cell(0, 0), s->cell(1, 0), s->cell(2, 0)}.join(',');
        break;
    }
    *fault = "not a control of that kind";
    // Shared exit for every kind whose cast did not match.
    return {};
  }

  // Compares every expected row against the live controls. French texts are chosen when french is
  // true, English texts otherwise.
  void expectAll(bool french) {
    for (const Expected& e : expectedTexts()) {
      QString fault;
      const QString text = shown(e, &fault);
      // Failure location such as "Form1 DBGrid2 Family_id"; the key is appended only when present.
      const std::string where = std::string(e.window) + " " + e.control + (e.key ? std::string(" ") + e.key : "");
      // A row that cannot be read is reported once, and its comparison is skipped so the empty
      // text is not reported a second time.
      if (!fault.isEmpty()) {
        ADD_FAILURE() << where << ": " << fault.toStdString();
        continue;
      }
      // Exact comparison, so spacing and case in the tables must match the controls.
      EXPECT_EQ(text, QString::fromUtf8(french ? e.french : e.english)) << where;
    }
  }
};

// Each value is applied in turn to the same open windows, so every pass also checks that the
// previous language's texts were fully replaced.
TEST_F(Language_, EveryTextOfEveryWindowInTheLanguageOfTheFile) {
  // Only 'F' is French; the windows need not be visible.
  for (char language : {'F', 'E', 'e', 'X', '\0', 'F'}) {
    // The byte is printed as a number so that '\0' remains readable in the trace.
    SCOPED_TRACE(testing::Message() << "language byte " << int(language));
    Language = language;
    // Cleared first, so only faults raised by this ApplyLanguage call are counted.
    TextFaults().clear();
    // Only byte 'F' is expected to give French; 'E', 'e', 'X' and '\0' are all expected to give
    // English. The final 'F' checks the switch back after those.
    Form1->ApplyLanguage();
    // Any text that ApplyLanguage could not place is listed, one fault per line.
    EXPECT_TRUE(TextFaults().isEmpty()) << TextFaults().join('\n').toStdString();
    expectAll(language == 'F');
    // Label15 must hold only spaces: ten of them in French and nine otherwise.
    EXPECT_EQ(Form1->Label15->text(), QString(language == 'F' ? 10 : 9, ' '));
    EXPECT_EQ(Form1->Label72->text(), language == 'F' ? QString::fromUtf8("Aucune base de données ouverte")
                                                      : QString("No database opened"));
    // The toolkit's own dialogs (file and print choosers) follow.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"),
              language == 'F' ? QString("Annuler") : QString("Cancel"));
    // The toolkit's own translations are switched along with the program's: in French, the stock
    // dialog strings come back translated; otherwise the source strings come back unchanged.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"),
              language == 'F' ? QString("Voir dans :") : QString("Look in:"));
  }
}

// Opens a database, dirties the counter and the status, then validates the configuration dialog
// and expects both reset for the language in force.
TEST_F(Language_, ValidatingTheConfigurationWithADatabaseOpenResetsCounterAndStatus) {
  // The database is created once and reopened in each language pass.
  ASSERT_TRUE(makeDatabase(data, "apples"));
  for (char language : {'E', 'F'}) {
    SCOPED_TRACE(language);
    Language = language;
    {
      // The scripted dialogs live only in this block, so the file pick applies to this one click.
      ScriptedDialogs d;
      d.pick(data + "apples.vdl");
      // The open button is found by name, so the test does not depend on a member pointer for it.
      QTest::mouseClick(Form1->findChild<QToolButton*>("ToolButton2"), Qt::LeftButton);
    }
    // A failed open stops the test, since the reset below is only checked with a database open.
    ASSERT_TRUE(DatabaseIsOpen);
    // A stale count is planted so that the reset to a bare prefix can be seen.
    Form1->Label72->setText("Records found : 12");
    Form1->setStatus("Busy", Qt::red);
    // The dialog is shown before its validation button is clicked.
    Form9->show();
    {
      // An empty script is in force during the validation click.
      ScriptedDialogs d;
      QTest::mouseClick(Form9->BitBtn2, Qt::LeftButton);
    }
    // The counter must hold only its prefix, with no number, in the language in force.
    EXPECT_EQ(Form1->Label72->text(),
              language == 'F' ? QString("Enregistrements : ") : QString("Records found : "));
    EXPECT_EQ(Form1->Label15->text(), QString(language == 'F' ? 10 : 9, ' '));
  }
}

// The directory chooser of the configuration dialog asks and fails in the
// language in force.
TEST_F(Language_, DirectoryChooserMessagesInTheLanguage) {
  // A regular file named "plain" means "plain/sub" has a file as its parent and cannot be created
  // as a folder.
  writeAll(tmp.path() + "/plain", "not a folder");
  const QString missing = tmp.path() + "/missing";
  // Creating this path is expected to fail, which produces the third message.
  const QString impossible = tmp.path() + "/plain/sub";
  // 'X' stands for any byte other than 'F' and is expected to give the English texts.
  for (char language : {'E', 'F', 'X'}) {
    SCOPED_TRACE(language);
    Language = language;
    const bool french = language == 'F';
    ScriptedDialogs d;
    // First click: pick the missing folder and decline to create it (message 0). Second click:
    // pick the impossible path, accept creation (message 1), then acknowledge the failure (message
    // 2).
    d.pick(missing).answer(mbNo).pick(impossible).answer(mbYes).answer(mbOK);
    QTest::mouseClick(Form9->BitBtn3, Qt::LeftButton);
    QTest::mouseClick(Form9->BitBtn3, Qt::LeftButton);
    // Exactly three boxes: two create questions and one failure notice.
    ASSERT_EQ(d.messages().size(), 3u);
    EXPECT_EQ(d.messages()[0].text,
              french ? QString::fromUtf8("Le répertoire \"%1\" n'existe pas. Le créer ?").arg(missing)
                     : QString("The folder \"%1\" does not exist. Create it?").arg(missing));
    // Message 1, the question for the second folder, is not compared here.
    EXPECT_EQ(d.messages()[2].text,
              french ? QString::fromUtf8("Impossible de créer le répertoire \"%1\"").arg(impossible)
                     : QString("Cannot create the folder \"%1\"").arg(impossible));
    // Answering No to the first question must leave the missing folder uncreated.
    EXPECT_FALSE(QDir(missing).exists());
  }
}

// No caption is cut off in either language: each label and button of the
// tables is wide enough for its text.
TEST_F(Language_, EveryCaptionFitsItsControl) {
  // Texts differ in length between the languages, so widths are checked after each ApplyLanguage.
  for (char language : {'E', 'F'}) {
    SCOPED_TRACE(language);
    Language = language;
    Form1->ApplyLanguage();
    for (const Expected& e : expectedTexts()) {
      // Only caption rows are measured; hints, titles and items are skipped here.
      if (e.kind != Caption) continue;
      QWidget* c = window(e.window)->findChild<QWidget*>(e.control);
      ASSERT_TRUE(c) << e.control;
      // Labels that wrap are skipped, since a wrapped text is not held to one line's width.
      if (auto* l = qobject_cast<QLabel*>(c); l && !l->wordWrap()) {
        EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width())
            << e.window << " " << e.control << " \"" << l->text().toStdString() << "\"";
      } else if (auto* b = qobject_cast<QPushButton*>(c)) {
        // An icon adds its width plus 4 pixels. With a 16-pixel icon and text 60 pixels wide, the
        // button needs 60 + 20 + 8 = 88 pixels.
        const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()) + icon + 8, b->width())
            << e.window << " " << e.control << " \"" << b->text().toStdString() << "\"";
      }
    }
    // Nor is a grid's column title.
    for (QWidget* w : {static_cast<QWidget*>(Form1), static_cast<QWidget*>(Form3),
                       static_cast<QWidget*>(Form4), static_cast<QWidget*>(Form7)})
      for (DBGrid* g : w->findChildren<DBGrid*>())
        for (int i = 0; i < g->gridColumnCount(); ++i) {
          // Hidden columns take no header space, so they are not measured.
          if (g->isColumnHidden(i)) continue;
          const QString title = g->gridColumn(i).title;
          // Eight pixels are allowed for header padding on top of the title's advance.
          EXPECT_LE(g->horizontalHeader()->fontMetrics().horizontalAdvance(title) + 8, g->columnWidth(i))
              << g->objectName().toStdString() << " \"" << title.toStdString() << "\"";
        }
  }
}

// Driven from outside as a screen reader does: picture buttons and boxes are
// named in the language in force, hints are their descriptions, and every
// window says it is a window or a dialog.
TEST_F(Language_, ScreenReadersHearNamesInTheLanguageAndWindowsAsWindows) {
  // A control to query in one window, with the accessible name expected in each language.
  struct Heard {
    QWidget* window;
    const char* control;
    const char* name;
    const char* nameFrench;
  };
  // Tool buttons are expected to be named by their hint, and edits, memos and combo boxes by the
  // caption of their field. For example, Form3 DBEdit7 must be heard as "Year" or "Date de
  // naissance".
  const Heard heard[] = {
      {Form1, "ToolButton2", "Open an existing database", "Ouvrir une base de données existante"},
      {Form1, "ToolButton17", "Configuration of Verdanthelion", "Configurer Verdanthelion"},
      {Form1, "Edit_2", "Designator", "Nom"},
      {Form1, "Edit_0_a", "Breed id from", "ID personne de "},
      {Form1, "DBEdit9", "Author", "Auteur"},
      {Form1, "Edit_filename", "File name", "Fichier"},
      {Form1, "DBMemo3", "Note", "Note"},
      {Form3, "DBEdit1", "Variety", "Prénom"},
      {Form3, "DBEdit7", "Year", "Date de naissance"},
      {Form3, "DBComboBox1", "Sex", "Sexe"},
      {Form3, "ComboBox4", "Seed", "Mère"},
      {Form3, "DBMemo1", "Note", "Note"},
      {Form6, "Edit1", "Name of the new database", "Nom de la nouvelle base de données"},
      {Form9, "Edit1", "Directory for databases", "Répértoire de sauvegarde"},
      {Form4, "DBText1", "Variety", "Prénom"},
      {Form4, "DBText7", "Year", "Date de naissance"},
      {Form4, "Label32", "Pollen", "Père"},
      {Form4, "DBEdit22", "Breed id", "ID personne"},
  };
  for (char language : {'E', 'F'}) {
    SCOPED_TRACE(language);
    Language = language;
    Form1->ApplyLanguage();
    for (const Heard& h : heard) {
      QWidget* w = h.window->findChild<QWidget*>(h.control);
      ASSERT_TRUE(w) << h.control;
      // A null interface means no accessibility support reached this widget, which fails here
      // rather than crashing below.
      QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(w);
      ASSERT_TRUE(reader) << h.control;
      EXPECT_EQ(reader->text(QAccessible::Name), QString::fromUtf8(language == 'F' ? h.nameFrench : h.name))
          << h.control;
    }
    // The description of a tool button is expected to be its hint text in the language in force.
    QAccessibleInterface* button =
        QAccessible::queryAccessibleInterface(Form1->findChild<QWidget*>("ToolButton7"));
    EXPECT_EQ(button->text(QAccessible::Description),
              language == 'F' ? QString("Rechercher les doublons") : QString("Check for doubles"));
    // A value shown read-only is heard with its caption, the value as value.
    Form4->DBText1->setText("Reinette grise");
    // The name and the value are read separately from the same interface, so the caption and the
    // shown text must not merge.
    QAccessibleInterface* value = QAccessible::queryAccessibleInterface(Form4->DBText1);
    EXPECT_EQ(value->text(QAccessible::Value), "Reinette grise");
    EXPECT_EQ(value->text(QAccessible::Name), language == 'F' ? QString::fromUtf8("Prénom") : QString("Variety"));
  }
  // Form6 and Form9 must report the dialog role, and the other forms the window role.
  const std::pair<QWidget*, QAccessible::Role> roles[] = {
      {Form1, QAccessible::Window}, {Form3, QAccessible::Window}, {Form4, QAccessible::Window},
      {Form7, QAccessible::Window}, {Form10, QAccessible::Window}, {Form6, QAccessible::Dialog},
      {Form9, QAccessible::Dialog}};
  // Checked once after the language loop; roles are not expected to depend on language.
  for (const auto& [window, role] : roles)
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window)->role(), role)
        << window->objectName().toStdString();
}

// The accessibility interface of the control named `name`, found as a screen
// reader finds it: walking down from the window.
QAccessibleInterface* heardUnder(QAccessibleInterface* node, const QString& name) {
  // A child may come back null, which simply ends that branch.
  if (!node) return nullptr;
  // Some interfaces have no backing object, so object() is tested before its name is read.
  if (node->object() && node->object()->objectName() == name) return node;
  // Depth-first, and the first match wins. A control outside the accessibility tree is not found
  // even though the widget exists.
  for (int i = 0; i < node->childCount(); ++i)
    if (QAccessibleInterface* found = heardUnder(node->child(i), name)) return found;
  return nullptr;
}

// A database whose first breed has a family and a link, and one source; it
// is opened through the toolbar.
void openReadValuesDatabase(const QString& data) {
  // An ASSERT here only leaves this helper, so callers check HasFatalFailure after calling it.
  ASSERT_TRUE(makeDatabase(data, "apples"));
  {
    // The tables live only in this block and are destroyed before the database is opened through
    // the toolbar.
    Table p("P"), f("F"), m("M"), src("S");
    // Table names are the database name plus a suffix, such as "apples_P".
    for (auto [t, suffix] : {std::pair{&p, "_P"}, {&f, "_F"}, {&m, "_M"}, {&src, "_S"}}) {
      t->setDatabaseName(data);
      t->setTableName(QStringLiteral("apples") + suffix);
      t->open();
    }
    // Breed 3 has Famc 7, and family 7 below has breeds 1 and 2 as its parents, so the family tab
    // shows Gala and Fuji.
    const std::tuple<int, const char*, const char*, int> breeds[] = {
        {1, "Gala", "ROYAL", 0}, {2, "Fuji", "NAGA", 0}, {3, "Akane", "AK", 7}};
    for (const auto& [id, given, surname, famc] : breeds) {
      p.append();
      p.fieldByName("Person_id").setAsInteger(id);
      p.fieldByName("Given").setAsString(given);
      p.fieldByName("Surname").setAsString(surname);
      p.fieldByName("Famc").setAsInteger(famc);
      p.post();
    }
    f.append();
    f.fieldByName("Family_id").setAsInteger(7);
    f.fieldByName("Husband_id").setAsInteger(1);
    f.fieldByName("Wife_id").setAsInteger(2);
    f.post();
    m.append();
    // The multimedia link belongs to breed 3, the breed expected to be current after opening.
    const std::pair<const char*, QString> link[] = {
        {"Form", "jpg"}, {"File_name", "/x/bloom.jpg"}, {"Title", "Bloom"}, {"Note", "April"}};
    m.fieldByName("Person_id").setAsInteger(3);
    for (const auto& [field, value] : link) m.fieldByName(field).setAsString(value);
    m.post();
    src.append();
    // Source id 4 is the "4" expected in DBText10.
    src.fieldByName("Source_id").setAsInteger(4);
    const std::pair<const char*, QString> source[] = {
        {"Author", "Brooks"}, {"Publication", "Pomona"}, {"Repository", "R1"},
        {"Texte", "p. 12"},   {"Abbreviation", "Pom."},  {"Title", "Apples of France"}};
    for (const auto& [field, value] : source) src.fieldByName(field).setAsString(value);
    src.post();
  }
  {
    ScriptedDialogs d;
    d.pick(data + "apples.vdl");
    QTest::mouseClick(Form1->findChild<QToolButton*>("ToolButton2"), Qt::LeftButton);
  }
  ASSERT_TRUE(DatabaseIsOpen);
  // The family and multimedia values in kHeard are those of breed 3, so the current row of Query4
  // must be that breed.
  ASSERT_EQ(DM->Query4->fieldByName("Person_id").asInteger(), 3) << "Akane comes first";
}

// Each value shown read-only beside its caption (a source's fields, a
// family's id and parents, a link's fields and breed), and what a screen
// reader must hear: the caption in the language in force, the value as text.
struct Heard {
  // Object name of the tab page made current before the control is read, so that the control is
  // visible.
  const char* tab;
  const char* control;
  const char* caption;
  const char* captionFrench;
  // Compared trimmed against the label on screen; the accessible value is then compared untrimmed
  // with the label itself.
  QString value;  // what it shows, so what must be heard
};
// The values follow from openReadValuesDatabase. For example, DBText5's "7" is breed 3's family,
// and Label101 shows husband 1's given name and surname.
const Heard kHeard[] = {
    {"_sources", "DBText10", "Source id", "ID source", "4"},
    {"_sources", "DBText11", "Author", "Auteur", "Brooks"},
    {"_sources", "DBText12", "Publication", "Publication", "Pomona"},
    {"_sources", "DBText13", "Repository", "Conservatoire", "R1"},
    {"_sources", "DBText14", "Text", "Texte", "p. 12"},
    {"_sources", "DBText15", "Abbreviation", "Abréviation", "Pom."},
    {"_sources", "DBText16", "Title", "Titre", "Apples of France"},
    {"_families", "DBText5", "Family id", "ID famille", "7"},
    {"_families", "Label101", "Pollen parent", "Homme", "Gala   ROYAL"},
    {"_families", "Label102", "Seed parent", "Femme", "Fuji   NAGA"},
    {"_multimedia", "DBText6", "Form (jpg, bmp...)", "Type (jpg, bmp...)", "jpg"},
    {"_multimedia", "DBText7", "File name", "Fichier", "/x/bloom.jpg"},
    {"_multimedia", "DBText8", "Title", "Titre", "Bloom"},
    {"_multimedia", "DBText9", "Note", "Note", "April"},
    {"_multimedia", "Label111", "Breed", "Personne", "akane   AK       (Breed id = 3)"},
};

// Walking down from the window, as a screen reader walks the tree.
TEST_F(Language_, ScreenReadersReadTheValuesBesideTheirCaptions) {
  // The database is built and opened once; both language passes read the same rows.
  openReadValuesDatabase(data);
  // Needed because an assertion inside the helper only returned from the helper.
  if (HasFatalFailure()) return;
  for (char language : {'E', 'F'}) {
    SCOPED_TRACE(language);
    Language = language;
    Form1->ApplyLanguage();
    for (const Heard& h : kHeard) {
      SCOPED_TRACE(h.control);
      // Making the tab current is what makes the label visible, as the next assertion requires.
      Form1->PageControl1->setCurrentWidget(Form1->findChild<QWidget*>(h.tab));
      auto* shown = Form1->findChild<QLabel*>(h.control);
      ASSERT_TRUE(shown && shown->isVisible());
      // The value is checked on screen first, so an accessibility mismatch below is not mistaken
      // for a data mismatch.
      ASSERT_EQ(shown->text().trimmed(), h.value.trimmed()) << "the value is on screen";
      // Found by walking from Form1's interface rather than by querying the widget directly, so
      // the control must be reachable in the tree.
      QAccessibleInterface* reader =
          heardUnder(QAccessible::queryAccessibleInterface(Form1), h.control);
      ASSERT_TRUE(reader) << "not in the window's tree";
      EXPECT_EQ(reader->text(QAccessible::Name),
                QString::fromUtf8(language == 'F' ? h.captionFrench : h.caption));
      EXPECT_EQ(reader->text(QAccessible::Value), shown->text());
      // The text interface is required and must give the whole shown text from 0 to
      // characterCount.
      QAccessibleTextInterface* text = reader->textInterface();
      ASSERT_TRUE(text) << "no text on the bus";
      EXPECT_EQ(text->text(0, text->characterCount()), shown->text());
      // Values shown beside captions must be marked read-only.
      EXPECT_TRUE(reader->state().readOnly);
    }
  }
}

// What a screen reader hears of this program from outside: its own
// library reads the tree over the desktop's accessibility bus and gives
// each object that has a name and a text as "name<TAB>text".
QStringList hearFromOutside() {
  // The reader program is named by VDL_SCREEN_READER and is passed the script and this process's
  // id.
  QProcess reader;
  reader.start(qEnvironmentVariable("VDL_SCREEN_READER"),
               {QStringLiteral(VDL_SOURCE_DIR "tests/shell/screen_reader.py"),
                QString::number(QCoreApplication::applicationPid())});
  // The program answers the reader's questions from its own event loop.
  EXPECT_TRUE(QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 60000))
      << "the reader did not finish";
  // A non-zero exit is reported with the reader's error output. The output is still read and
  // parsed afterwards.
  EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
  // One line per object heard, in the form "name<TAB>text"; empty lines are dropped.
  return QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// The same values heard from outside, by a screen reader's library over
// the accessibility bus. The suite runs this under a display with that bus
// started (with_screen_reader.sh); without it there is nothing to ask.
TEST_F(Language_, ScreenReadersHearTheValuesFromOutside) {
  // Without the variable there is no reader to start, so the test is skipped rather than failed.
  if (qEnvironmentVariableIsEmpty("VDL_SCREEN_READER")) GTEST_SKIP() << "no accessibility bus here";
  openReadValuesDatabase(data);
  // Returns if the helper's assertions failed.
  if (HasFatalFailure()) return;
  for (char language : {'E', 'F'}) {
    SCOPED_TRACE(language);
    Language = language;
    Form1->ApplyLanguage();
    for (const char* tab : {"_sources", "_families", "_multimedia"}) {
      SCOPED_TRACE(tab);
      Form1->PageControl1->setCurrentWidget(Form1->findChild<QWidget*>(tab));
      // Pending events are processed so the newly current tab is shown before the outside reader
      // starts.
      QCoreApplication::processEvents();
      // The reader runs once per tab and language: three tabs times two languages gives six runs.
      const QStringList heard = hearFromOutside();
      for (const Heard& h : kHeard) {
        // Only the rows of the tab now current are looked for.
        if (QLatin1String(h.tab) != QLatin1String(tab)) continue;
        const QString caption = QString::fromUtf8(language == 'F' ? h.captionFrench : h.caption);
        const QString shown = Form1->findChild<QLabel*>(h.control)->text();
        // Each object must be heard as an exact line of its caption, a tab and the label's current
        // text.
        EXPECT_TRUE(heard.contains(caption + '\t' + shown))
            << h.control << ": \"" << caption.toStdString() << "\" with \"" << shown.toStdString()
            << "\" not heard among " << heard.size() << " objects";
      }
    }
  }
}

// Nothing a user can reach with the keyboard or the mouse is nameless to a
// screen reader, in either language.
TEST_F(Language_, EveryControlAUserCanReachHasAName) {
  for (char language : {'E', 'F'}) {
    SCOPED_TRACE(language);
    Language = language;
    Form1->ApplyLanguage();
    for (QWidget* window : std::initializer_list<QWidget*>{Form1, Form3, Form4, Form6, Form7, Form9, Form10})
      for (QWidget* w : window->findChildren<QWidget*>()) {
        // Reachable controls are buttons, line edits, combo boxes and scroll areas, the last
        // covering grids and memos.
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractScrollArea*>(w);
        // Unnamed widgets and the toolkit's internal children prefixed "qt_" are not checked.
        if (!control || w->objectName().isEmpty() || w->objectName().startsWith("qt_")) continue;
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(w);
        ASSERT_TRUE(reader);
        // Trimmed, so a name made only of spaces also fails.
        EXPECT_FALSE(reader->text(QAccessible::Name).trimmed().isEmpty())
            << window->objectName().toStdString() << " " << w->objectName().toStdString() << " ("
            << w->metaObject()->className() << ")";
      }
  }
}

// Every named table view in these windows must have an accessible name, and the search results
// grid must have a fixed one in each language.
TEST_F(Language_, EveryGridHasANameInTheLanguage) {
  for (char language : {'E', 'F'}) {
    SCOPED_TRACE(language);
    Language = language;
    Form1->ApplyLanguage();
    for (QWidget* window : {static_cast<QWidget*>(Form1), static_cast<QWidget*>(Form3),
                            static_cast<QWidget*>(Form4), static_cast<QWidget*>(Form7)})
      for (QTableView* grid : window->findChildren<QTableView*>()) {
        if (grid->objectName().isEmpty()) continue;  // parts of other controls
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(grid);
        ASSERT_TRUE(reader);
        // Only emptiness is checked here; the exact name is checked for DBGrid1 alone below.
        EXPECT_FALSE(reader->text(QAccessible::Name).isEmpty()) << grid->objectName().toStdString();
      }
    QAccessibleInterface* results =
        QAccessible::queryAccessibleInterface(Form1->findChild<QTableView*>("DBGrid1"));
    // The results grid is checked by name; its interface is not null-checked again because the
    // loop above already asserted it.
    EXPECT_EQ(results->text(QAccessible::Name),
              language == 'F' ? QString::fromUtf8("Résultats de la recherche") : QString("Search results"));
  }
}

// A control that was renamed or removed is reported by its name, as is a
// column or an item the control does not have; the rest is still set.
TEST(Texts, WhatCannotBeSetIsReportedByName) {
  // A bare window with one label and one grid stands in for a form, so applyTexts is tested
  // without the program's windows.
  QWidget w;
  w.setObjectName("Form99");
  auto* label = new QLabel(&w);
  label->setObjectName("Label1");
  auto* grid = new DBGrid("DBGrid1", &w);
  // The grid's only column is bound to Given, so Birth_date is missing on purpose.
  grid->setColumns({{"Given", "Given", 64, true, {}}});
  Language = 'E';
  TextFaults().clear();
  // Five rows produce three faults: a missing control, a missing column, and an item asked of a
  // label. The other two rows must still be applied.
  const TextTable table = {
      {"Label9", TextRole::Caption, "Gone", "Parti"},
      {"Label1", TextRole::Caption, "Kept", "Gardé"},
      {"DBGrid1", TextRole::ColumnTitle, "Variety", "Prénom", "Given"},
      {"DBGrid1", TextRole::ColumnTitle, "Year", "Date naissance", "Birth_date"},
      {"Label1", TextRole::Item, "One", "Un", "0"},
  };
  // applyTexts returns its faults and also appends them to the shared TextFaults list.
  const QStringList faults = applyTexts(&w, table);
  // Each fault is prefixed by the window's object name, and the faults come back in table order.
  EXPECT_EQ(faults, (QStringList{"Form99: no control Label9", "Form99: DBGrid1 has no Birth_date",
                                 "Form99: Label1 has no 0"}));
  EXPECT_EQ(TextFaults(), faults);
  // The fault raised by the earlier Label9 row did not stop the later Label1 row from being set.
  EXPECT_EQ(label->text(), "Kept");
  // The title of the matching column is set even though another title row for the same grid fails.
  EXPECT_EQ(grid->gridColumn(0).title, "Variety");
}

}  // namespace
}  // namespace vdl::test
