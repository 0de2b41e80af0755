// Counting text in other languages with the language's exclusion list (made
// from Lingua::StopWords at build time) and its Snowball stemmer, against an
// independent count in Python (snowballstemmer over the same word rule).

#include "CountTestSupport.h"
#include "common/TestFiles.h"

#include "engine/CountWords.h"
#include "engine/Dictionary.h"
#include "engine/Lemmatizer.h"
#include "engine/Options.h"
#include "foundation/OutlineModel.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

using namespace engine;
namespace fs = std::filesystem;

namespace {

struct LanguageCase {
    const char* code;      // Lingua::StopWords
    const char* algorithm; // snowballstemmer
    const char* language;  // Dict/<language>.exc, "<language> (Snowball)"
    const char* text;
};

const LanguageCase kLanguages[] = {
    {"de", "german", "German",
     "Die Straße ist gesperrt, weil die Arbeiter die alten Häuser abreißen. Eine großartige Straße war das "
     "früher, mit vielen kleinen Geschäften und Bäckereien. Die Bewohner erzählen gern von den Märkten, die "
     "jeden Samstag stattfanden. Heute fahren dort nur noch Lastwagen, und die Kinder spielen in den Höfen "
     "hinter den Häusern. Wir hoffen, dass die Stadt bald neue Bäume pflanzt und die Straßen wieder öffnet."},
    {"fr", "french", "French",
     "Les habitants du quartier parlent souvent des marchés qui avaient lieu chaque samedi. Aujourd hui "
     "les camions traversent la rue principale et les enfants jouent dans les cours derrière les maisons. "
     "Nous espérons que la mairie plantera bientôt des arbres et rouvrira les rues fermées. Les "
     "commerçants attendent des décisions rapides, car leurs clients partent vers les grands magasins."},
    {"es", "spanish", "Spanish",
     "Los vecinos del barrio hablan a menudo de los mercados que se celebraban cada sábado. Hoy los "
     "camiones cruzan la calle principal y los niños juegan en los patios detrás de las casas. Esperamos "
     "que el ayuntamiento plante pronto árboles nuevos y vuelva a abrir las calles cerradas. Los "
     "comerciantes esperan decisiones rápidas, porque sus clientes se marchan a los grandes almacenes."},
};

// The independent count needs both tools, so the test is skipped rather than failed when either
// module fails to load; status 0 means the import succeeded.
bool haveOracle()
{
    return std::system("/usr/bin/python3 -c 'import snowballstemmer' >/dev/null 2>&1") == 0 &&
           std::system("perl -MLingua::StopWords -e 1 >/dev/null 2>&1") == 0;
}

// Runs snowball_count.py with the module code, the algorithm and the text file. Each output line
// "word<TAB>count" becomes one map entry, and lines without a tab are ignored; a line "X\t2" gives
// counts["X"] = 2.
std::map<std::string, double> oracleCount(const LanguageCase& c, const fs::path& textFile)
{
    const testfiles::CommandResult r =
        testfiles::runCommand("/usr/bin/python3 '" + std::string(LEXITRAK_TEST_DATA) + "/snowball_count.py' " + c.code +
                              " " + c.algorithm + " '" + textFile.string() + "'");
    // EXPECT, not ASSERT, since gtest's ASSERT macros need a void function; on failure the map is
    // still parsed and the later comparison shows what differs.
    EXPECT_EQ(r.status, 0) << r.output;
    std::map<std::string, double> counts;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos) counts[line.substr(0, tab)] = std::stod(line.substr(tab + 1));
    }
    return counts;
}

} // namespace

TEST(SnowballCount, EachLanguageCountsAsAnIndependentStemmerAndStopList)
{
    if (!haveOracle()) GTEST_SKIP() << "python3-snowballstemmer or liblingua-stopwords-perl is not installed";
    for (const LanguageCase& c : kLanguages) {
        SCOPED_TRACE(c.language);
        // A missing list fails the test here rather than letting the count run without exclusions.
        const fs::path exclusions = platform::folders::programFolder() / "Dict" / (std::string(c.language) + ".exc");
        ASSERT_TRUE(fs::is_regular_file(exclusions)) << exclusions;
        const fs::path textFile = counttest::freshFolder("snowball_count") / "text.txt";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the oracle reads it; binary mode keeps the bytes as they are.
        std::ofstream(textFile, std::ios::binary) << c.text;
        const std::map<std::string, double> expected = oracleCount(c, textFile);
        // Guards against an oracle that printed little or nothing, which would make an empty
        // comparison pass.
        ASSERT_GT(expected.size(), 30u);

        // The options follow the oracle's rule: no substitutions, the language's exclusion file,
        // and its Snowball stemmer as the one choice of a one-item list, selected at index 0.
        Options options;
        options.MinStat = 1;
        options.SubstitutionActive = false;
        options.ExclusionActive = true;
        options.ExclusionL = exclusions.string();
        options.StemmingActive = true;
        options.StemmingList = {{std::string(c.language) + " (Snowball)"}, 0};

        RunControl control;
        WordCounter counter(control);
        counter.setWorkFolder(counttest::freshFolder("snowball_count_work"));
        // The text split in two cases, so that both hold words of the other.
        const std::string text = c.text;
        // The cut falls after the first sentence end at or past the middle; the +2 starts the
        // second part after the blank, so no word is split.
        const std::size_t half = text.find(". ", text.size() / 2) + 2;
        counttest::ListSource source({{1, {text.substr(0, half)}}, {2, {text.substr(half)}}});
        // The exclusion list is read as the program reads it before a count.
        foundation::OutlineModel tree, exclusionTree;
        // Dictionaries is handed the counter's own entry, keyword and exclusion lists, so
        // BuildDictionary fills the lists the count then uses.
        Dictionaries lists{
            options, tree, exclusionTree, counter.DictionaryEntries, counter.KeywordList, counter.ExclusionWords,
            control};
        CountRequest request;
        // The count calls back to build the lists at the point where the program does; the Options
        // argument is unused because lists was built over options.
        request.buildDictionary = [&](Options&) { return lists.BuildDictionary(); };
        ASSERT_EQ(counter.CountWords(options, source, request), CountResult::Completed);

        std::map<std::string, double> counted;
        // Field 1 of each WordList row is the count compared with the oracle's number for that
        // word.
        for (int i = 0; i < counter.WordList.Count(); ++i)
            counted[counter.WordList[i]] = counter.WordList.GetField(i, 1);
        // Map equality needs the same words and the same count for each.
        EXPECT_EQ(counted, expected);
    }
}

TEST(SnowballCount, StemmingChoicesOfferEachLanguageAndTheOptionsKeepIt)
{
    const std::vector<std::string> choices = stemmingChoices(platform::folders::programFolder());
    for (const char* name :
         {"German (Snowball)", "French (Snowball)", "Spanish (Snowball)", "Russian (Snowball)", "Swedish (Snowball)"})
        EXPECT_NE(std::find(choices.begin(), choices.end(), name), choices.end()) << name;
    // The Porter stemmer is not offered as a Snowball choice.
    EXPECT_EQ(std::find(choices.begin(), choices.end(), "Porter (Snowball)"), choices.end());
    // English is the first of the stemmers, after the rule files.
    const auto firstSnowball =
        std::find_if(choices.begin(), choices.end(), [](const std::string& c) { return c.ends_with("(Snowball)"); });
    ASSERT_NE(firstSnowball, choices.end());
    EXPECT_EQ(*firstSnowball, "English (Snowball)");

    // A Snowball choice makes a lemmatiser; stop words stay as they are, other words are stemmed.
    Options options;
    options.StemmingActive = true;
    // Index -1 leaves nothing selected until select finds the German choice; select returns false
    // if the name is not in the list.
    options.StemmingList = {choices, -1};
    ASSERT_TRUE(options.StemmingList.select("German (Snowball)"));
    const auto german = makeLemmatizer(options);
    ASSERT_NE(german, nullptr);
    EXPECT_EQ(german->stem("STRAßEN"), "STRASS");
    EXPECT_EQ(german->stem("HÄUSERN"), "HAUS");
    EXPECT_EQ(german->stem("EINER"), "EINER"); // a stop word of Dict/German.exc

    // An unknown language is no choice: nothing is stemmed by it.
    options.StemmingList = {{"Klingon (Snowball)"}, 0};
    // A Snowball name without a known algorithm gives an empty algorithm, so no stemmer is made
    // for it.
    EXPECT_EQ(SnowballStemmer::algorithmOfChoice(options.StemmingList.text()), "");
}
