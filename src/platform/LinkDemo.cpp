/*
 * Generates a small, repeatable set of race data and writes it as compressed record files, with
 * index texts per service and, for JV, a video list. BuildLinkDemo makes one TDemo; its Build
 * first invents three meetings and their results, then an earlier day run by some of the same
 * horses, and writes the JV and NV folders last. Odds, popularity and payouts come from a
 * probability model per race, and the demo days' market models are kept by race key. Random values
 * come from seeded streams, so adding, removing or reordering a draw changes what is drawn after
 * it in that stream.
 */
#include "platform/LinkDemo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <tuple>
#include <utility>
#include <filesystem>
#include <map>
#include <numeric>

#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/LinkReplay.h"
#include "platform/RecordBuilder.h"

namespace {

// splitmix64: the same numbers on every machine.
class TRng {
public:
    explicit TRng(uint64_t seed) : s_(seed) {}
    // The state is a plain counter moved on by a fixed step; the three lines below only scramble a
    // copy of it. Unsigned arithmetic wraps at 2^64 by definition, which is what makes the
    // sequence the same on different compilers.
    uint64_t Next() {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Both ends are included: Range(-8, 8) has 17 possible results. hi must not be below lo, since
    // hi = lo - 1 would make the divisor zero. A range of one value, such as Range(0, 0), still
    // uses up a draw.
    int Range(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1)); }
    // Keeps the top 53 bits and divides by 2^53, so the result fits a double exactly and lies in
    // [0, 1); 1.0 itself cannot come out, which Result relies on when it scales the value by a
    // total.
    double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }
    // The list must not be empty, as its size is the divisor. The result refers into the list, so
    // a caller passing a temporary has to copy the value within the same statement, as NewHorse
    // does for Coat.
    template <class T> const T& Pick(const std::vector<T>& v) { return v[Next() % v.size()]; }

private:
    uint64_t s_;
};

// Pads with zeros on the left and throws rather than cutting digits off, since a longer number
// would push into the next field of a record: Num(5, 2) is "05", Num(123, 2) throws. A minus sign
// would end up behind the zeros, so callers pass values of zero or more.
std::string Num(int64_t v, int width) {
    std::string d = std::to_string(v);
    if (static_cast<int>(d.size()) > width) throw ERangeError("demo value " + d + " wider than " + std::to_string(width));
    return std::string(static_cast<size_t>(width) - d.size(), '0') + d;
}

// A text field of a fixed width; longer text is a fault of the generator.
void Field(TRecordBuilder& b, int pos, int width, const std::string& text) {
    // The width counts bytes, not characters. The four kanji that TPerson::Short can return fill
    // their 8-byte field exactly at two bytes each; text literals compiled at three bytes per
    // kanji would need 12 and end here.
    if (static_cast<int>(text.size()) > width) throw ERangeError("demo text wider than its field at " + std::to_string(pos));
    b.Set(pos, text);
}

// 30 heads and 30 tails give 900 different names. The three demo meetings need at most 24 x 18 +
// 12 x 16 = 624 horses, so the supply lasts; shortening the lists or adding meetings has to keep
// this margin.
const std::vector<std::string> NameHeads = {
    "アオバ", "ハルカゼ", "ミナモ", "ソラノ", "ホシノ", "ユメノ", "コハク", "ヒスイ", "ルリイロ", "シロガネ",
    "アカツキ", "ツキミ", "カザハナ", "ナツゾラ", "ユキミ", "サクラギ", "モミジ", "イナホ", "ハヤテ", "スズカゼ",
    "タマユラ", "ミカヅキ", "アマギリ", "ヨイヤミ", "ウミカゼ", "ハナミチ", "キラボシ", "トワノ", "ノゾミ", "カガリビ"};
const std::vector<std::string> NameTails = {
    "ステップ", "リズム", "ワルツ", "コンパス", "ランタン", "パレット", "メロディ", "ハーモニー", "ジャーニー", "ブーケ",
    "カノン", "ソナタ", "フレーム", "ミラージュ", "アーチ", "ベル", "ノート", "ダイアリー", "プリズム", "ランプ",
    "ギャラリー", "ポエム", "キャロル", "シグナル", "フォルテ", "リボン", "マーチ", "ルミナ", "エコー", "ラグーン"};
const std::vector<std::string> SireHeads = {"グラン", "ブライト", "シルバー", "ノーブル", "ロイヤル",
                                            "エバー", "ミスター", "レディ", "ワンダー", "ブレイブ"};
const std::vector<std::string> SireTails = {"ホライズン", "リバー", "クレスト", "ナイト", "ソング",
                                            "ストーム", "ヴォイス", "ガーデン", "ヒル", "スカイ"};
// People take their family name by a draw, owners and breeders by the remainder of their code. A
// changed list length therefore renames nearly everybody, while a changed entry only affects those
// who carry it.
const std::vector<std::string> Families = {"佐藤", "鈴木", "高橋", "田中", "伊藤", "渡辺", "山本", "中村", "小林", "加藤",
                                           "吉田", "山田", "山口", "松本", "井上", "木村", "清水", "山崎", "森田", "池田"};
const std::vector<std::string> Givens = {"一郎", "健太", "翔太", "大輔", "拓也", "直樹", "誠", "亮", "和也", "雄一",
                                         "浩二", "達也", "裕介", "修", "剛", "隆", "光", "勇気", "蓮", "悠斗"};
const std::vector<std::string> Colours = {"赤", "青", "黄", "緑", "紫", "白", "黒", "桃", "水色", "橙"};
const std::vector<std::string> Patterns = {"襷", "縦縞", "袖", "一本輪", "山形", "星散"};
const std::vector<std::string> Places = {"日高町", "新ひだか町", "浦河町", "安平町", "新冠町", "むかわ町"};

struct TPerson {
    int Code = 0;
    std::string Family, Given;
    int Region = 1;  // 1 east, 2 west, 3 local
    // The longer form, joined by a full-width space, goes into the 34-byte name fields of the KS
    // and JC records, while Short serves the 8-byte ones.
    std::string Full() const { return Family + "　" + Given; }
    std::string Short() const { return Family + Given; }  // two family and at most two given characters
};

// One invented horse, filled once by NewHorse and then shared by pointer between its demo race
// and, for many JRA horses, a race of the earlier day. Birth is a yyyymmdd number. Trainer points
// into a list owned by TDemo, so that list must not grow once horses exist.
struct THorse {
    int64_t Id = 0;
    std::string Name;
    int Sex = 1, Age = 3, Coat = 3, Birth = 0;
    const TPerson* Trainer = nullptr;
    int OwnerCode = 0, BreederCode = 0;
    std::string Owner, Breeder, Place, Silks;
    std::vector<std::pair<int64_t, std::string>> Pedigree;  // 14 ancestors
    int Runs = 0, Wins = 0, Seconds = 0, Thirds = 0, Prize = 0;
};

// Filled in two steps: the entry values up to Strength when the race is drawn up, the finish
// values from Result. For a scratched runner the second group keeps its zeros. Time and Margin are
// in tenths of a second, and Margin is -1 for the winner.
struct TRunner {
    THorse* Horse = nullptr;
    const TPerson* Jockey = nullptr;
    int Umaban = 0, Waku = 0, Futan = 0, Weight = 0, Change = 0, Blinker = 0;
    bool Scratched = false;
    // A weight, not a probability: the runner's win chance is this value divided by the sum over
    // the starters of its race. The generator hands out values from 1 up to just under 25.
    double Strength = 1;
    int Finish = 0, Time = 0, Last3F = 0, Pop = 0, Margin = 0;
    int Corner[4] = {0, 0, 0, 0};
};

// A race with its entries and its result. Position i in Runners holds the runner with Umaban i +
// 1, and code here mixes both ways of addressing a runner, so inserting or sorting Runners after
// the entries are made would break the odds tables, Order and the records.
struct TRace {
    std::string Date, Course;
    int Kai = 0, Nichi = 0, No = 0;
    int Distance = 0, Track = 0, Kind = 13, Condition = 703, WeightRule = 3, Post = 0;
    char Grade = ' ';
    std::string Name, Name10, Name3, ConditionName;
    int Prize1 = 0;
    std::vector<TRunner> Runners;
    std::vector<int> Order;  // runner indexes in finishing order (starters only)
    std::vector<int> Laps;
    // The meetings built here use tracks 11 and 17 for turf and 23 and 24 for dirt. The result
    // picks the pace, the last three furlongs and which going is written.
    bool Turf() const { return Track < 23; }
    int Starters() const {
        return static_cast<int>(std::count_if(Runners.begin(), Runners.end(), [](const TRunner& r) { return !r.Scratched; }));
    }
};

// One meeting day of one racecourse.
struct TMeeting {
    // Build fills this struct by position in braces, so the order of the members matters: swapping
    // two integers here would still compile and silently exchange their values. PostTimes are hhmm
    // numbers and need twelve entries, one per race.
    std::string Date, Course;
    int Kai, Nichi;
    int TurfTrack, DirtTrack;
    std::vector<int> TurfDistances, DirtDistances, PostTimes;
    int Weather, TurfGoing, DirtGoing;
    bool Nar;
    std::vector<TRace> Races;
};

// Probabilities of every finishing order of the first three, from the runners'
// win chances (each place taken in proportion to the chances of those left).
struct TOddsModel {
    // Counts scratched runners too. They keep their index with a chance of 0, so index i means the
    // same runner here and in TRace::Runners.
    int N = 0;
    // Odds to the nearest 0.1 rather than cut down to it: cut odds of a heavy
    // favourite would overstate its share by several points.
    bool Nearest = false;
    std::vector<double> P;           // win
    // Holds N x N x N values, 5832 for 18 runners. With N = 16 the order 2, 0, 5 is found at (2 x
    // 16 + 0) x 16 + 5 = 517. Orders that name a runner twice keep the value 0, so the sums below
    // may run over them unharmed.
    std::vector<double> Tri;         // trifecta by (i*N+j)*N+k
    double Trifecta(int i, int j, int k) const { return Tri[static_cast<size_t>((i * N + j) * N + k)]; }
    // Chance of i first and j second, whoever comes third. With fewer than three possible starters
    // no third exists and the sum is 0, so the model needs at least three.
    double Exacta(int i, int j) const {
        double s = 0;
        for (int k = 0; k < N; ++k) s += Trifecta(i, j, k);
        return s;
    }
    double Quinella(int i, int j) const { return Exacta(i, j) + Exacta(j, i); }
    double Trio(int i, int j, int k) const {
        return Trifecta(i, j, k) + Trifecta(i, k, j) + Trifecta(j, i, k) + Trifecta(j, k, i) + Trifecta(k, i, j) +
               Trifecta(k, j, i);
    }
    // Chance that both finish among the first three, in whatever order. Three pairs come in per
    // race, so these values add up to 3 over the pairs of a race, not to 1; Tables allows for that
    // by dividing by 3.
    double Wide(int i, int j) const {
        double s = 0;
        for (int k = 0; k < N; ++k)
            if (k != i && k != j) s += Trio(i, j, k);
        return s;
    }
    // Adds the orders with i first, second and third, each with the other two places open. As with
    // Wide, the values of a race add up to 3, because three runners are placed.
    double Place(int i) const {
        double s = 0;
        for (int j = 0; j < N; ++j)
            for (int k = 0; k < N; ++k) s += Trifecta(i, j, k) + Trifecta(j, i, k) + Trifecta(j, k, i);
        return s;
    }
};

// The model of win chances p (0 for a runner that does not start, the rest
// adding up to 1).
TOddsModel ModelOf(std::vector<double> p) {
    // Takes the chances as they are, without scaling them; MakeModel and MarketModel do that
    // before they call. The work grows with the cube of the runners, which is harmless at 18.
    TOddsModel m;
    m.N = static_cast<int>(p.size());
    m.P = std::move(p);
    m.Tri.assign(static_cast<size_t>(m.N * m.N * m.N), 0.0);
    for (int i = 0; i < m.N; ++i)
        for (int j = 0; j < m.N; ++j)
            for (int k = 0; k < m.N; ++k) {
                // Besides leaving impossible orders at 0 this protects the division below: with
                // three different runners that have a chance, and a total of 1, both divisors are
                // at least about m.P[k] and so above zero.
                if (i == j || j == k || i == k || m.P[i] == 0 || m.P[j] == 0 || m.P[k] == 0) continue;
                // With chances 0.5, 0.3 and 0.2 the order 0, 1, 2 gets 0.5 x 0.3 / 0.5 x 0.2 / 0.2
                // = 0.3, and the order 1, 0, 2 gets 0.3 x 0.5 / 0.7 = about 0.214.
                m.Tri[static_cast<size_t>((i * m.N + j) * m.N + k)] =
                    m.P[i] * m.P[j] / (1 - m.P[i]) * m.P[k] / (1 - m.P[i] - m.P[j]);
            }
    return m;
}

// The chances of the runners' invented strengths.
TOddsModel MakeModel(const TRace& race) {
    // Scratched runners add nothing to the total and get a chance of 0, which shares their part
    // among the starters. At least one starter is needed, or the total would stay zero.
    double total = 0;
    for (const TRunner& r : race.Runners) total += r.Scratched ? 0 : r.Strength;
    std::vector<double> p;
    for (const TRunner& r : race.Runners) p.push_back(r.Scratched ? 0 : r.Strength / total);
    return ModelOf(std::move(p));
}

// Date, two-digit course and two-digit number, as in "202406020511" for race 11 of course 05. It
// serves as map key, and because it consists of digits MarketModel can also turn it into a number
// for its seed.
std::string RaceKeyOf(const TRace& r) { return r.Date + r.Course + Num(r.No, 2); }

// Spread of the market's opinion around the model: each runner's chance is
// scaled by exp(kMarketSpread x z), z of mean 0 and deviation 1, then all are
// brought back to a total of 1. Small enough that most expected values of a
// race stay near the payout rate, large enough that some runners are good
// value and some poor.
constexpr double kMarketSpread = 0.15;

// The market of a demo race: the model's win rates with the market's own
// deterministic opinion on top, drawn from a stream of the race's own.
TOddsModel MarketModel(const TRace& race, const std::vector<double>& rates) {
    // Rates are matched to runners by position, so a list of another length cannot be assigned to
    // them and is refused.
    if (rates.size() != race.Runners.size())
        throw ERangeError("demo win rates for " + std::to_string(rates.size()) + " of " +
                          std::to_string(race.Runners.size()) + " runners");
    // Seeding from the race key makes the market of a race independent of which races were asked
    // for before it, and leaves the main stream of TDemo untouched.
    TRng rng(std::stoull(RaceKeyOf(race)) ^ 0x4D41524B4554ull);
    std::vector<double> p;
    double total = 0;
    for (size_t i = 0; i < race.Runners.size(); ++i) {
        // Four uniform draws: nearly normal, and never far out.
        const double z = (rng.Unit() + rng.Unit() + rng.Unit() + rng.Unit() - 2.0) * std::sqrt(3.0);
        // A starter without a rate is the longest of long shots, not free money.
        const double rate = race.Runners[i].Scratched ? 0 : std::max(rates[i], 0.1);
        // A uniform draw has variance 1/12, so the sum of four has 1/3 and the factor sqrt(3)
        // brings the deviation to 1. z stays within about 3.46 of zero, which limits the factor
        // here to roughly 0.59 to 1.68. Scratched runners use up their four draws too, with a rate
        // of 0.
        p.push_back(rate * std::exp(kMarketSpread * z));
        total += p.back();
    }
    // Written as a negation so that a NaN total is caught as well; a plain test for total <= 0
    // would let it pass into the division. A race without starters also ends here.
    if (!(total > 0)) throw ERangeError("no demo win rate for race " + RaceKeyOf(race));
    for (double& x : p) x /= total;
    TOddsModel m = ModelOf(std::move(p));
    m.Nearest = true;
    return m;
}

// Odds x10 for a probability after the takeout, within the field's digits,
// cut down or (nearest) rounded half up.
int64_t Odds10(double takeout, double p, int digits, bool nearest = false) {
    // Turns a chance into odds times ten. Takeout 0.8 and chance 0.25 give 32, that is 3.2. A
    // chance of 0.3 gives 26.67, which is cut to 26 or, with nearest, rounded to 27. A chance of
    // 0.9 gives 8.9 and is lifted to 10, so odds never fall below 1.0.
    int64_t max = 1;
    for (int i = 0; i < digits; ++i) max *= 10;
    --max;
    // An outcome without a chance gets the largest number the field can hold, 9999 for four
    // digits, instead of a division by zero.
    if (p <= 0) return max;
    double v = takeout / p * 10.0;
    if (nearest) v = std::floor(v + 0.5);
    // Compared while still a double, because converting a value too large for the integer type
    // would be undefined.
    if (v >= static_cast<double>(max)) return max;
    return std::max<int64_t>(10, static_cast<int64_t>(v));
}

// Popularity ranks (1 = lowest odds) of a list of odds; ties keep list order.
std::vector<int> Ranks(const std::vector<int64_t>& odds) {
    // Sorts the indexes instead of the odds, then turns the order around into one rank per entry:
    // odds of 50, 20, 20 give ranks 3, 1, 2. Equal odds get different ranks, so a rank occurs
    // once.
    std::vector<int> idx(odds.size());
    std::iota(idx.begin(), idx.end(), 0);
    std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return odds[a] < odds[b]; });
    std::vector<int> rank(odds.size());
    for (size_t r = 0; r < idx.size(); ++r) rank[static_cast<size_t>(idx[r])] = static_cast<int>(r) + 1;
    return rank;
}

// Translates a gap in tenths of a second into a three-character code, blanks included, as the
// record field expects: 3 gives "112", and 17 or more gives the last code. The winner's -1 gives
// blanks, whereas a gap of 0 behind another runner has a code of its own.
std::string Margin(int tenths) {
    static const char* codes[] = {"H  ", " 12", "1  ", "112", "2  ", "212", "3  ", "3  ", "4  ", "4  ",
                                  "5  ", "5  ", "6  ", "6  ", "7  ", "8  ", "9  ", "Z  "};
    if (tenths < 0) return "   ";
    return codes[std::min(tenths, 17)];
}

// 957 tenths are 1 minute, 35 seconds and 7 tenths and become "1357". Below a minute a leading 0
// remains, so times under ten minutes fill four characters.
std::string RaceTime(int tenths) {  // "mssT"
    return std::to_string(tenths / 600) + Num(tenths % 600 / 10, 2) + std::to_string(tenths % 10);
}

// Holds everything one generation run shares: people, horses, names, the main random stream and
// the markets computed so far. The horses and runners point into these lists, so the object has to
// outlive the meetings built from it, and Build is meant to run once per object.
class TDemo {
public:
    explicit TDemo(TDemoWinRates winRates) : winRates_(std::move(winRates)), rng_(20240602) {
        std::vector<int> order(NameHeads.size() * NameTails.size());
        std::iota(order.begin(), order.end(), 0);
        // Fisher-Yates shuffle of the 900 numbers, so names come in mixed order but none is used
        // twice. A number is split again below: 95 gives head 95 / 30 = 3 and tail 95 % 30 = 5.
        for (size_t i = order.size() - 1; i > 0; --i) std::swap(order[i], order[rng_.Next() % (i + 1)]);
        for (int o : order) names_.push_back(NameHeads[o / NameTails.size()] + NameTails[o % NameTails.size()]);
        // The four groups use separate code ranges, 1001 and 1101 for JRA, 31001 and 31101 for
        // NAR, because the masters are collected in maps by code. The first half of each JRA group
        // gets region 1. The lists stay unchanged after this constructor, which keeps pointers to
        // their elements valid.
        for (int i = 0; i < 40; ++i) jraJockeys_.push_back(Person(1001 + i, i < 20 ? 1 : 2));
        for (int i = 0; i < 30; ++i) jraTrainers_.push_back(Person(1101 + i, i < 15 ? 1 : 2));
        for (int i = 0; i < 20; ++i) narJockeys_.push_back(Person(31001 + i, 3));
        for (int i = 0; i < 14; ++i) narTrainers_.push_back(Person(31101 + i, 3));
    }

    // Meetings are complete in memory before a file is touched. Their order matters: all three
    // draw from the main stream, and the number of horses made so far decides the next horse's
    // name and Id.
    void Build(const std::string& folder) {
        TMeeting tokyo{"20240602", "05", 3, 2, 11, 23, {1400, 1600, 1800, 2000, 2400}, {1300, 1400, 1600, 2100},
                       {1005, 1035, 1105, 1135, 1225, 1255, 1325, 1355, 1430, 1505, 1545, 1625}, 1, 1, 1, false, {}};
        TMeeting kyoto{"20240602", "08", 3, 2, 17, 24, {1200, 1400, 1600, 1800, 2000, 2200}, {1200, 1400, 1800, 1900},
                       {950, 1020, 1050, 1120, 1210, 1240, 1310, 1340, 1415, 1450, 1530, 1610}, 2, 1, 2, false, {}};
        TMeeting oi{"20240603", "44", 3, 1, 0, 24, {}, {1200, 1400, 1600, 1800, 2000},
                    {1450, 1525, 1600, 1635, 1710, 1745, 1820, 1855, 1930, 2005, 2040, 2110}, 1, 0, 1, true, {}};
        MakeMeeting(tokyo);
        MakeMeeting(kyoto);
        MakeMeeting(oi);
        // The Tokyo day a week before, run by horses of the demo day, so their
        // race cards have a past race. Drawn from a stream of its own: the
        // demo day's records stay as they were generated before it.
        TMeeting earlier{"20240526", "05", 2, 12, 11, 23, {1400, 1600, 1800, 2000, 2400}, {1300, 1400, 1600, 2100},
                         {1005, 1035, 1105, 1135, 1225, 1255, 1325, 1355, 1430, 1505, 1540, 1625}, 1, 1, 2, false, {}};
        MakeEarlierMeeting(earlier, {&tokyo, &kyoto});

        const std::string root = IncludeTrailingPathDelimiter(folder);
        // Deletes the JV and NV subfolders with everything in them, so files of a former run do
        // not linger next to the new index. The result of the removal is not looked at; only a
        // folder that cannot be created stops the run.
        for (const char* sub : {"JV", "NV"}) {
            std::error_code ec;
            std::filesystem::remove_all(ToPath(root + sub), ec);
            if (!ForceDirectories(root + sub)) throw EInOutError("Cannot create " + root + sub);
        }
        // The meetings are passed as changeable objects because Market rewrites the popularity of
        // their runners while the records are being made. The earlier day is passed as constant
        // and keeps the ranks that Result gave it.
        WriteJra(root + "JV/", {&tokyo, &kyoto}, earlier);
        WriteNar(root + "NV/", oi);
    }

    // Names in the order of writing, with the service folder in front, such as
    // "JV/RA20240602.jvd.z".
    std::vector<std::string> Written;

private:
    TPerson Person(int code, int region) {
        TPerson p;
        p.Code = code;
        p.Family = rng_.Pick(Families);
        p.Given = rng_.Pick(Givens);
        p.Region = region;
        return p;
    }

    // Draws one horse and keeps it in horses_. A horse is used for one race of the demo days, so
    // each call adds a new one. Names and Ids depend on the current length of horses_, which is
    // why the horse is appended only at the end.
    THorse* NewHorse(int age, bool nar, const std::vector<TPerson>& trainers, bool allowGelding) {
        auto h = std::make_unique<THorse>();
        // Registration numbers stay below 2^31, as the import reads them.
        h->Id = static_cast<int64_t>(2024 - age) * 1000000LL + (nar ? 200000 : 100000) +
                static_cast<int64_t>(horses_.size()) + 1;
        h->Name = names_.at(horses_.size());
        h->Age = age;
        int s = rng_.Range(1, 100);
        // Gives 1 for 60 of 100 draws, 2 for 35 and 3 for the last 5; where geldings are not
        // allowed these 5 become 2 as well.
        h->Sex = s <= 60 ? 1 : (s <= 95 || !allowGelding ? 2 : 3);
        // Repeated entries are weights: value 3 comes up in three of eight draws.
        h->Coat = rng_.Pick(std::vector<int>{1, 3, 3, 3, 4, 4, 5, 7});
        // The day ends at 28 so that a February birthday is valid too.
        h->Birth = (2024 - age) * 10000 + rng_.Range(2, 5) * 100 + rng_.Range(1, 28);
        h->Trainer = &trainers[rng_.Next() % trainers.size()];
        h->OwnerCode = rng_.Range(100001, 100060);
        // Derived from the code and not drawn, so two horses with the same owner code show the
        // same owner name and, further down, the same silks. Code 100001 gives family 100001 % 20
        // = 1 and given name 14285 % 20 = 5.
        h->Owner = Families[h->OwnerCode % Families.size()] + Givens[(h->OwnerCode / 7) % Givens.size()];
        h->BreederCode = rng_.Range(10000001, 10000040);
        h->Breeder = Families[h->BreederCode % Families.size()] + "牧場";
        h->Place = Places[h->BreederCode % Places.size()];
        h->Silks = Colours[h->OwnerCode % Colours.size()] + "，" + Colours[(h->OwnerCode / 3 + 1) % Colours.size()] +
                   Patterns[h->OwnerCode % Patterns.size()];
        // UmRecord reads 14 entries by index, so the count here must match. The numbers lie
        // between 1100000001 and 1100099999, apart from the Ids of the horses themselves.
        for (int a = 0; a < 14; ++a) {
            int64_t reg = 1100000000LL + rng_.Range(1, 99999);
            h->Pedigree.emplace_back(reg, rng_.Pick(SireHeads) + rng_.Pick(SireTails));
        }
        // Two-year-olds have not run yet, and no draw is made for them. Older horses can have more
        // runs: up to 4 at age 3 and up to 10 at age 5.
        h->Runs = age == 2 ? 0 : rng_.Range(1, 4 + 3 * (age - 3));
        // Each count is limited to a third of the runs still left over, so the three together
        // cannot exceed Runs. With 10 runs and 3 wins there are at most 7 / 3 = 2 seconds, and
        // then at most 5 / 3 = 1 third.
        h->Wins = rng_.Range(0, h->Runs / 3);
        h->Seconds = rng_.Range(0, (h->Runs - h->Wins) / 3);
        h->Thirds = rng_.Range(0, (h->Runs - h->Wins - h->Seconds) / 3);
        h->Prize = h->Wins * rng_.Range(5000, 12000) + (h->Seconds + h->Thirds) * rng_.Range(1000, 4000);
        // The list holds owning pointers, so the address returned stays valid when the list grows
        // and moves its entries.
        horses_.push_back(std::move(h));
        return horses_.back().get();
    }

    // Draws twelve races with fresh horses and decides their results at once. The class of a race
    // follows from its number, and the class sets conditions, prize and ages. The ages allowed
    // start at 3 and differ only for the newcomers' race, which takes 2-year-olds.
    void MakeMeeting(TMeeting& m) {
        const auto& jockeys = m.Nar ? narJockeys_ : jraJockeys_;
        const auto& trainers = m.Nar ? narTrainers_ : jraTrainers_;
        for (int no = 1; no <= 12; ++no) {
            TRace r;
            r.Date = m.Date;
            r.Course = m.Course;
            r.Kai = m.Kai;
            r.Nichi = m.Nichi;
            r.No = no;
            r.Post = m.PostTimes[static_cast<size_t>(no - 1)];
            // JRA meetings alternate between dirt and turf, with race 11 on turf as an exception.
            // A NAR meeting stays on dirt, and has to: its list of turf distances is empty and
            // Pick could not choose from it.
            bool turf = !m.Nar && no % 2 == 0;
            if (no == 11 && !m.Nar) turf = true;
            r.Track = turf ? m.TurfTrack : m.DirtTrack;
            r.Distance = rng_.Pick(turf ? m.TurfDistances : m.DirtDistances);
            int minAge = 3, maxAge = 3;
            if (m.Nar) {
                r.Kind = 13;
                r.Condition = no >= 10 ? 999 : 0;
                r.ConditionName = no >= 10 ? "Ａ２" : std::string(no <= 4 ? "Ｃ３" : no <= 7 ? "Ｃ２" : "Ｂ３") + "（一）";
                r.WeightRule = 2;
                r.Prize1 = no >= 10 ? 30000 : 8000 + 1000 * no;
                maxAge = 7;
            } else if (no <= 4) {
                r.Kind = 12, r.Condition = 703, r.ConditionName = "未勝利", r.WeightRule = 3, r.Prize1 = 55000;
            } else if (no == 5) {
                r.Kind = 11, r.Condition = 701, r.ConditionName = "新馬", r.WeightRule = 3, r.Prize1 = 72000;
                minAge = maxAge = 2;
            } else if (no <= 8) {
                r.Kind = 13, r.Condition = 5, r.ConditionName = "１勝クラス", r.WeightRule = 4, r.Prize1 = 78000;
                maxAge = 5;
            } else if (no == 11) {
                r.Kind = 13, r.Condition = 999, r.ConditionName = "オープン", r.WeightRule = 2, r.Prize1 = 240000;
                maxAge = 7;
            } else {
                r.Kind = 13, r.Condition = 10, r.ConditionName = "２勝クラス", r.WeightRule = 4, r.Prize1 = 114000;
                maxAge = 6;
            }
            static const std::vector<std::string> tokyoNames = {"若竹特別", "青嵐ステークス", "水無月ステークス", "薫風特別"};
            static const std::vector<std::string> kyotoNames = {"紫陽花特別", "比叡特別", "古都ステークス", "鴨川特別"};
            static const std::vector<std::string> oiNames = {"初夏特別", "夕凪賞", "星影盃"};
            if (no >= 9) {
                const auto& pool = m.Nar ? oiNames : m.Course == "05" ? tokyoNames : kyotoNames;
                // The JRA lists start at race 9 and the NAR list at race 10. For NAR race 9 the
                // difference is -1, which becomes a huge unsigned number, fails the test below and
                // leaves the race without a name.
                size_t i = static_cast<size_t>(no - (m.Nar ? 10 : 9));
                if (i < pool.size()) {
                    r.Name = pool[i];
                    r.Grade = no == 11 && !m.Nar ? 'L' : 'E';
                    r.Name10 = r.Name;
                    // Takes bytes, not characters: six are three characters at two bytes each and
                    // fill the 6-byte field of the RA record.
                    r.Name3 = r.Name.substr(0, 6);
                }
            }
            // The lower limit of 12 carries other steps: the scratch below needs a seventh runner,
            // and payouts need three finishers.
            int n = m.Nar ? rng_.Range(12, 16) : rng_.Range(12, 18);
            std::vector<int> jockeyOrder(jockeys.size());
            std::iota(jockeyOrder.begin(), jockeyOrder.end(), 0);
            // Riders are dealt out from a shuffled list, so nobody rides twice in a race. That
            // needs at least as many jockeys as runners: 40 for up to 18 in JRA and 20 for up to
            // 16 in NAR.
            for (size_t i = jockeyOrder.size() - 1; i > 0; --i) std::swap(jockeyOrder[i], jockeyOrder[rng_.Next() % (i + 1)]);
            int base = n / 8, extra = n % 8;
            for (int u = 1; u <= n; ++u) {
                TRunner run;
                run.Umaban = u;
                // Brackets fill evenly; the outer brackets take the extra runners.
                int left = u, waku = 1;
                // With 14 runners base is 1 and extra is 6, so brackets 1 and 2 hold one runner
                // and 3 to 8 hold two. Runner 5 passes brackets 1, 2 and 3, has 1 left and lands
                // in bracket 4. The sizes add up to n, so the loop ends by bracket 8.
                for (; waku <= 8; ++waku) {
                    int size = base + (waku > 8 - extra ? 1 : 0);
                    if (left <= size) break;
                    left -= size;
                }
                run.Waku = std::min(waku, 8);
                run.Horse = NewHorse(rng_.Range(minAge, maxAge), m.Nar, trainers, minAge > 2);
                run.Jockey = &jockeys[static_cast<size_t>(jockeyOrder[static_cast<size_t>(u - 1)])];
                int futan = run.Horse->Age <= 2 ? 550 : run.Horse->Age == 3 ? 570 : 580;
                if (m.Nar) futan = 540 + rng_.Range(0, 3) * 10;
                if (run.Horse->Sex == 2) futan -= 20;
                if (r.WeightRule == 2 && !m.Nar) futan += rng_.Range(0, 2) * 10;
                run.Futan = futan;
                run.Weight = rng_.Range(420, 530);
                run.Change = rng_.Range(-8, 8) * 2;
                run.Blinker = rng_.Range(1, 10) == 1 ? 1 : 0;
                double u1 = rng_.Unit();
                // The cube pushes most values low and leaves a few clear favourites: a draw of 0.5
                // gives 4, a draw of 0.9 gives about 18.5.
                run.Strength = 1.0 + 24.0 * u1 * u1 * u1;
                r.Runners.push_back(run);
            }
            // Must come before Result, which leaves scratched runners out of the finishing order
            // and the model. Index 6 is the runner with number 7.
            if (no == 6 && !m.Nar) r.Runners[6].Scratched = true;  // one scratch per JRA meeting
            Result(r, m);
            m.Races.push_back(std::move(r));
        }
    }

    // A meeting of horses that run again on the later meetings: each race
    // takes its runners from the later races of the same class (the
    // newcomers' race excepted; its place is one more maiden race).
    void MakeEarlierMeeting(TMeeting& m, const std::vector<const TMeeting*>& later) {
        TRng rng(20240526);
        // Classes by race number: 1 to 5 are group 0, 6 to 8 group 1, race 11 group 3 and races 9,
        // 10 and 12 group 2. The same function sorts the later runners into pools and picks the
        // pool of an earlier race, so both sides agree.
        auto group = [](int no) { return no <= 5 ? 0 : no <= 8 ? 1 : no == 11 ? 3 : 2; };
        std::vector<THorse*> pools[4];
        for (const TMeeting* l : later)
            for (const TRace& r : l->Races)
                if (r.No != 5)
                    for (const TRunner& run : r.Runners) pools[group(r.No)].push_back(run.Horse);
        // Shuffled so that one earlier race mixes horses from different later races. A pool must
        // hold at least one horse, because size() - 1 of an empty one would wrap around to a huge
        // number.
        for (std::vector<THorse*>& pool : pools)
            for (size_t i = pool.size() - 1; i > 0; --i) std::swap(pool[i], pool[rng.Next() % (i + 1)]);
        // The next unused place in each pool. It only moves forward, so a horse runs at most once
        // on the earlier day.
        size_t taken[4] = {0, 0, 0, 0};
        static const std::vector<std::string> names = {"丹沢特別", "むらさき賞", "欅ステークス", "多摩川特別"};
        for (int no = 1; no <= 12; ++no) {
            TRace r;
            r.Date = m.Date;
            r.Course = m.Course;
            r.Kai = m.Kai;
            r.Nichi = m.Nichi;
            r.No = no;
            r.Post = m.PostTimes[static_cast<size_t>(no - 1)];
            const bool turf = no % 2 == 0 || no == 11;
            r.Track = turf ? m.TurfTrack : m.DirtTrack;
            r.Distance = rng.Pick(turf ? m.TurfDistances : m.DirtDistances);
            const int g = group(no);
            if (g == 0) {
                r.Kind = 12, r.Condition = 703, r.ConditionName = "未勝利", r.WeightRule = 3, r.Prize1 = 55000;
            } else if (g == 1) {
                r.Kind = 13, r.Condition = 5, r.ConditionName = "１勝クラス", r.WeightRule = 4, r.Prize1 = 78000;
            } else if (g == 3) {
                r.Kind = 13, r.Condition = 999, r.ConditionName = "オープン", r.WeightRule = 2, r.Prize1 = 240000;
            } else {
                r.Kind = 13, r.Condition = 10, r.ConditionName = "２勝クラス", r.WeightRule = 4, r.Prize1 = 114000;
            }
            if (no >= 9) {
                r.Name = names[static_cast<size_t>(no - 9)];
                r.Grade = no == 11 ? 'L' : 'E';
                r.Name10 = r.Name;
                r.Name3 = r.Name.substr(0, 6);
            }
            std::vector<THorse*>& pool = pools[g];
            // Limits the field to the horses left in the pool. With two later meetings this does
            // not bite: group 0 has at least 8 x 12 = 96 horses for five races of at most 16, that
            // is 80. With a single later meeting it could.
            const int n = std::min<int>(rng.Range(12, 16), static_cast<int>(pool.size() - taken[g]));
            std::vector<int> jockeyOrder(jraJockeys_.size());
            std::iota(jockeyOrder.begin(), jockeyOrder.end(), 0);
            for (size_t i = jockeyOrder.size() - 1; i > 0; --i) std::swap(jockeyOrder[i], jockeyOrder[rng.Next() % (i + 1)]);
            // Brackets are filled by the same rule as in MakeMeeting, so a change there belongs
            // here too.
            const int base = n / 8, extra = n % 8;
            for (int u = 1; u <= n; ++u) {
                TRunner run;
                run.Umaban = u;
                int left = u, waku = 1;
                for (; waku <= 8; ++waku) {
                    const int size = base + (waku > 8 - extra ? 1 : 0);
                    if (left <= size) break;
                    left -= size;
                }
                run.Waku = std::min(waku, 8);
                // The horse itself is shared with its later race, while weight, strength and
                // jockey are drawn anew for this run.
                run.Horse = pool[taken[g]++];
                run.Jockey = &jraJockeys_[static_cast<size_t>(jockeyOrder[static_cast<size_t>(u - 1)])];
                int futan = run.Horse->Age <= 2 ? 550 : run.Horse->Age == 3 ? 570 : 580;
                if (run.Horse->Sex == 2) futan -= 20;
                if (r.WeightRule == 2) futan += rng.Range(0, 2) * 10;
                run.Futan = futan;
                run.Weight = rng.Range(420, 530);
                run.Change = rng.Range(-8, 8) * 2;
                run.Blinker = rng.Range(1, 10) == 1 ? 1 : 0;
                const double u1 = rng.Unit();
                run.Strength = 1.0 + 24.0 * u1 * u1 * u1;
                r.Runners.push_back(run);
            }
            // Passes the local stream on. The overload with two arguments would draw from the main
            // stream and so change the odds totals and training times made later.
            Result(r, m, rng);
            m.Races.push_back(std::move(r));
        }
    }

    void Result(TRace& r, const TMeeting& m) { Result(r, m, rng_); }

    // Decides a race: finishing order, laps, times, corner positions and a first popularity.
    // Scratched runners must be marked before the call, and Order and Laps must be empty, since
    // both are appended to.
    void Result(TRace& r, const TMeeting& m, TRng& rng) {
        std::vector<int> left;
        for (size_t i = 0; i < r.Runners.size(); ++i)
            if (!r.Runners[i].Scratched) left.push_back(static_cast<int>(i));
        while (!left.empty()) {
            double total = 0;
            for (int i : left) total += r.Runners[static_cast<size_t>(i)].Strength;
            // Draws one runner with a chance in proportion to its strength, the same rule ModelOf
            // uses for its probabilities. With strengths 4, 1 and 5 a draw of 0.45 gives 4.5;
            // taking off 4 leaves 0.5, taking off 1 goes below zero, so the second is chosen.
            double pick = rng.Unit() * total;
            size_t at = 0;
            // Stops at the last runner left even if rounding keeps pick above zero, so the index
            // stays in range.
            for (; at + 1 < left.size(); ++at) {
                pick -= r.Runners[static_cast<size_t>(left[at])].Strength;
                if (pick < 0) break;
            }
            r.Order.push_back(left[at]);
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(at));
        }
        // Winner's time from the distance, then the gaps behind.
        double perFurlong = r.Turf() ? 117.0 : 124.0;
        if (m.Nar) perFurlong = 128.0;
        // Rounds up, so a distance that is no multiple of 200 m starts with a short section: 1300
        // m has 7 laps, and the first one covers 100 m in 6.4 to 7.2 seconds.
        int nLaps = (r.Distance + 199) / 200;
        int time = 0;
        for (int i = 0; i < nLaps; ++i) {
            int lap = static_cast<int>(perFurlong) + rng.Range(-6, 8);
            // Replaces the lap just drawn, so the first lap uses two draws. Leaving out the unused
            // one would change what follows in the stream.
            if (i == 0) lap = r.Distance % 200 ? rng.Range(64, 72) : rng.Range(122, 130);
            r.Laps.push_back(lap);
            time += lap;
        }
        int t = time, prev = time;
        for (size_t place = 0; place < r.Order.size(); ++place) {
            TRunner& run = r.Runners[static_cast<size_t>(r.Order[place])];
            // Gaps are zero or more and are added up, so times never fall from one place to the
            // next. The first four gaps are at most 0.4 seconds, the later ones 0.8.
            if (place > 0) t += rng.Range(0, place < 5 ? 4 : 8);
            run.Finish = static_cast<int>(place) + 1;
            run.Time = t;
            run.Margin = place == 0 ? -1 : t - prev;
            prev = t;
            run.Last3F = (r.Turf() ? 340 : 370) + rng.Range(-15, 20) + static_cast<int>(place) * 2;
        }
        // Positions at the corners: the finishing order shuffled a little.
        for (int c = 0; c < 4; ++c) {
            std::vector<std::pair<double, int>> pos;
            // A runner's place is moved by up to 4.0 either way and the results are ranked again,
            // so someone who finished third sorts with a value between -1.0 and 7.0. The ranks
            // written back are 1 to the number of starters without gaps.
            for (int i : r.Order) pos.emplace_back(r.Runners[static_cast<size_t>(i)].Finish + rng.Range(-40, 40) / 10.0, i);
            std::stable_sort(pos.begin(), pos.end());
            for (size_t k = 0; k < pos.size(); ++k) r.Runners[static_cast<size_t>(pos[k].second)].Corner[c] = static_cast<int>(k) + 1;
        }
        // Gives the earlier day its final popularity. For the demo days this is provisional, as
        // Market overwrites it with ranks from the market's odds.
        SetPopularity(r, MakeModel(r));
    }

    // Popularity ranks by the final win odds of the model.
    static void SetPopularity(TRace& r, const TOddsModel& model) {
        std::vector<int64_t> win;
        // Uses the same takeout, digits and rounding as the win odds in Tables, so the popularity
        // in the SE and HR records fits the odds shown for the race.
        for (size_t i = 0; i < r.Runners.size(); ++i) win.push_back(Odds10(0.8, model.P[i], 4, model.Nearest));
        std::vector<int> rank = Ranks(win);
        for (size_t i = 0; i < r.Runners.size(); ++i) r.Runners[i].Pop = r.Runners[i].Scratched ? 0 : rank[i];
    }

    // The market of a race of the demo days, with the popularity it gives.
    const TOddsModel& Market(TRace& r) {
        // Computes the market of a race on first request and returns the stored one afterwards. It
        // has to be called before the records of a race are made, since it also sets the
        // popularity they contain, and before WfRecord, which only looks markets up.
        const std::string key = RaceKeyOf(r);
        auto at = markets_.find(key);
        if (at != markets_.end()) return at->second;
        TDemoRace race{key, r.Track, {}, {}};
        for (const TRunner& run : r.Runners) {
            race.Umaban.push_back(run.Umaban);
            race.Scratched.push_back(run.Scratched);
        }
        // The rates must come back in the order of race.Umaban. The returned reference stays valid
        // while markets of other races are added, because a std::map does not move its entries.
        const TOddsModel& m = markets_.emplace(key, MarketModel(r, winRates_(race))).first->second;
        SetPopularity(r, m);
        return m;
    }

    // ---- records -------------------------------------------------------

    static std::string Mmdd(const std::string& date) { return date.substr(4, 4); }

    // Writes the part common to the records tied to one race. Positions count from 1: id, kind and
    // creation date take 1 to 11 and the race key 12 to 27, so the fields set by callers start at
    // 28 or later.
    TRecordBuilder Head(const char* id, char kind, const std::string& created, const TRace& r) {
        TRecordBuilder b(id);
        b.Head(kind, created).RaceKey(r.Date, r.Course, r.Kai, r.Nichi, r.No);
        return b;
    }

    std::string RaRecord(const TRace& r, const TMeeting& m, const std::string& created) {
        TRecordBuilder b = Head("RA", '7', created, r);
        Field(b, 33, 60, r.Name);
        Field(b, 573, 20, r.Name10);
        Field(b, 605, 6, r.Name3);
        if (r.Grade != ' ') b.Set(615, std::string(1, r.Grade));
        b.SetInt(617, 2, r.Kind);
        b.Set(619, r.No == 11 && !m.Nar ? "A00" : "000");
        b.SetInt(622, 1, r.WeightRule);
        b.SetInt(635, 3, r.Condition);
        Field(b, 638, 60, r.ConditionName);
        b.SetInt(698, 4, r.Distance);
        b.SetInt(706, 2, r.Track);
        static const int shares[7] = {100, 40, 25, 15, 10, 0, 0};
        // Prize money per place in whole numbers: a first prize of 55000 gives 55000, 22000,
        // 13750, 8250 and 5500, then two zeros.
        for (int k = 0; k < 7; ++k) b.SetInt(714 + 8 * k, 8, r.Prize1 * shares[k] / 100);
        b.SetInt(874, 4, r.Post);
        b.SetInt(882, 2, static_cast<int>(r.Runners.size()));
        b.SetInt(884, 2, r.Starters());
        b.SetInt(886, 2, r.Starters());
        b.SetInt(888, 1, m.Weather);
        // Only the going of the surface in use is written; the other one is 0.
        b.SetInt(889, 1, r.Turf() ? m.TurfGoing : 0);
        b.SetInt(890, 1, r.Turf() ? 0 : m.DirtGoing);
        // The layout has 25 lap slots of three digits; those past the end of the race are written
        // as zeros.
        for (size_t i = 0; i < 25; ++i) b.SetInt(891 + 3 * static_cast<int>(i), 3, i < r.Laps.size() ? r.Laps[i] : 0);
        int first = r.Distance <= 1400 ? 2 : 0;  // sprints pass two corners
        for (int k = 0; k < 4 - first; ++k) {
            int corner = first + k;
            // Pairs sort by position first, which yields the running order as numbers such as
            // "7,3,12". The slots are filled from the front, so in a sprint the first slot
            // describes corner 3. Even 18 runners need only 44 of the 70 characters.
            std::vector<std::pair<int, int>> at;
            for (const TRunner& run : r.Runners)
                if (!run.Scratched) at.emplace_back(run.Corner[corner], run.Umaban);
            std::sort(at.begin(), at.end());
            std::string order;
            for (const auto& [pos, umaban] : at) order += (order.empty() ? "" : ",") + std::to_string(umaban);
            b.SetInt(982 + 72 * k, 1, corner + 1);
            b.Set(983 + 72 * k, "1");
            Field(b, 984 + 72 * k, 70, order);
        }
        return b.Str();
    }

    std::string SeRecord(const TRace& r, const TRunner& run, const TMeeting& m, const std::string& created) {
        const THorse& h = *run.Horse;
        TRecordBuilder b = Head("SE", '7', created, r);
        b.SetInt(28, 1, run.Waku);
        b.SetInt(29, 2, run.Umaban);
        b.SetInt(31, 10, h.Id);
        Field(b, 41, 36, h.Name);
        b.Set(77, "00");
        b.SetInt(79, 1, h.Sex);
        b.Set(80, "1");
        b.SetInt(81, 2, h.Coat);
        b.SetInt(83, 2, h.Age);
        b.SetInt(85, 1, m.Nar ? 0 : h.Trainer->Region);
        b.SetInt(86, 5, h.Trainer->Code);
        Field(b, 91, 8, h.Trainer->Short());
        b.SetInt(99, 6, h.OwnerCode);
        Field(b, 105, 64, h.Owner);
        Field(b, 169, 60, h.Silks);
        b.SetInt(289, 3, run.Futan);
        b.SetInt(295, 1, run.Blinker);
        b.SetInt(297, 5, run.Jockey->Code);
        Field(b, 307, 8, run.Jockey->Short());
        // The entry part above is written for a scratched runner too. Result fields get zeros and
        // the function returns early, before body weight and times, which were either never
        // decided or are not to be shown.
        if (run.Scratched) {
            b.Set(332, "1").Set(333, "00").Set(335, "00").Set(339, "0000");
            b.Set(352, "00000000").Set(364, "00").Set(391, "000").Set(532, "+000");
            return b.Str();
        }
        b.SetInt(325, 3, run.Weight);
        // Sign and amount are separate fields: -6 is written as "-" and "006", no change as a
        // blank and "000".
        b.Set(328, run.Change > 0 ? "+" : run.Change < 0 ? "-" : " ");
        b.SetInt(329, 3, std::abs(run.Change));
        b.Set(332, "0");
        b.SetInt(333, 2, run.Finish);
        b.SetInt(335, 2, run.Finish);
        b.Set(339, RaceTime(run.Time));
        b.Set(343, Margin(run.Margin));
        int first = r.Distance <= 1400 ? 2 : 0;
        // Corners a sprint does not pass are written as 0, although Result gave them a position.
        for (int c = 0; c < 4; ++c) b.SetInt(352 + 2 * c, 2, c < first ? 0 : run.Corner[c]);
        b.SetInt(364, 2, run.Pop);
        b.SetInt(391, 3, run.Last3F);
        const TRunner& winner = r.Runners[static_cast<size_t>(r.Order[0])];
        // The winner shows its lead over the second with a minus, the others their distance to the
        // winner with a plus. With times 957 and 960 the winner gets "-003" and the second "+003".
        int diff = run.Finish == 1 ? (r.Order.size() > 1 ? r.Runners[static_cast<size_t>(r.Order[1])].Time - run.Time : 0)
                                   : run.Time - winner.Time;
        b.Set(532, std::string(run.Finish == 1 ? "-" : "+") + Num(diff, 3));
        return b.Str();
    }

    // Puts the smaller index first, because Tables stores unordered pairs only that way; a lookup
    // in finishing order would miss half of them. TrioKey does the same for three.
    static std::pair<int, int> Key(int x, int y) { return {std::min(x, y), std::max(x, y)}; }
    static std::tuple<int, int, int> TrioKey(int x, int y, int z) {
        int v[3] = {x, y, z};
        std::sort(v, v + 3);
        return {v[0], v[1], v[2]};
    }

    // Odds and ranks of one race for the HR and O1 to O6 records. Keys are runner indexes, not
    // numbers on the saddlecloth, except for the bracket tables, which use bracket numbers.
    // Combinations with a scratched runner are missing from the pair and triple maps. The lists
    // fix the order in which combinations are written.
    struct OddsTables {
        std::vector<int64_t> Win, PlaceLow, PlaceHigh;
        std::vector<int> WinRank, PlaceRank;
        std::map<std::pair<int, int>, int64_t> WakuOdds, Quinella, WideLow, WideHigh, Exacta;
        std::map<std::pair<int, int>, int> WakuRank, QuinellaRank, WideRank, ExactaRank;
        std::map<std::tuple<int, int, int>, int64_t> Trio, Trifecta;
        std::map<std::tuple<int, int, int>, int> TrioRank, TrifectaRank;
        std::vector<std::pair<int, int>> WakuList, PairList, ExactaList;
        std::vector<std::tuple<int, int, int>> TrioList, TrifectaList;
    };

    template <class K>
    static void RankMap(const std::vector<K>& keys, const std::map<K, int64_t>& odds, std::map<K, int>& ranks) {
        // Ranks are worked out over the list, so the list's order settles ties, and a combination
        // that has no odds throws at once.
        std::vector<int64_t> v;
        for (const K& k : keys) v.push_back(odds.at(k));
        std::vector<int> r = Ranks(v);
        for (size_t i = 0; i < keys.size(); ++i) ranks[keys[i]] = r[i];
    }

    // Payouts from the final odds: yen per 100 yen.
    std::string HrRecord(const TRace& r, const OddsTables& o, const std::string& created) {
        TRecordBuilder b = Head("HR", '2', created, r);
        b.SetInt(28, 2, static_cast<int>(r.Runners.size()));
        b.SetInt(30, 2, r.Starters());
        b.Set(32, std::string(71, '0'));  // flags 32-102: nothing unsold, no refunds
        bool refund = r.Starters() != static_cast<int>(r.Runners.size());
        // Written over the zeros set just before, so it has to follow them. The single flags start
        // after position 58, so runner 7 is marked at 65.
        if (refund) {
            b.Set(50, "11111").Set(56, "111");
            for (const TRunner& run : r.Runners)
                if (run.Scratched) b.Set(58 + run.Umaban, "1");
        }
        // The payouts need three finishers; a shorter Order would be read past its end.
        const TRunner& a = r.Runners[static_cast<size_t>(r.Order[0])];
        const TRunner& s = r.Runners[static_cast<size_t>(r.Order[1])];
        const TRunner& t = r.Runners[static_cast<size_t>(r.Order[2])];
        const int ia = r.Order[0], is = r.Order[1], it = r.Order[2];
        // Odds are stored times ten, so another factor of ten gives yen per 100 yen: 32 stands for
        // 3.2 and pays 320.
        b.SetInt(103, 2, a.Umaban).SetInt(105, 9, o.Win[static_cast<size_t>(ia)] * 10).SetInt(114, 2, a.Pop);
        const int placers[3] = {ia, is, it};
        for (int k = 0; k < 3; ++k) {
            const TRunner& run = r.Runners[static_cast<size_t>(placers[k])];
            // Pays the middle of the quoted range, halved before the multiplication so that the
            // amount stays a multiple of 10: 16 and 26 give 21 and so 210 yen.
            int64_t low = o.PlaceLow[static_cast<size_t>(placers[k])], high = o.PlaceHigh[static_cast<size_t>(placers[k])];
            b.SetInt(142 + 13 * k, 2, run.Umaban).SetInt(144 + 13 * k, 9, (low + high) / 2 * 10);
            b.SetInt(153 + 13 * k, 2, o.PlaceRank[static_cast<size_t>(placers[k])]);
        }
        // Both runners can come from one bracket, which gives a pair such as "44". Tables lists
        // equal brackets too when they hold two runners.
        int w1 = std::min(a.Waku, s.Waku), w2 = std::max(a.Waku, s.Waku);
        b.Set(207, std::to_string(w1) + std::to_string(w2));
        b.SetInt(209, 9, o.WakuOdds.at({w1, w2}) * 10).SetInt(218, 2, o.WakuRank.at({w1, w2}));
        auto pair = [](const TRunner& x, const TRunner& y) {
            return Num(std::min(x.Umaban, y.Umaban), 2) + Num(std::max(x.Umaban, y.Umaban), 2);
        };
        b.Set(246, pair(a, s)).SetInt(250, 9, o.Quinella.at(Key(ia, is)) * 10).SetInt(259, 3, o.QuinellaRank.at(Key(ia, is)));
        const std::pair<int, int> wides[3] = {{ia, is}, {ia, it}, {is, it}};
        for (int k = 0; k < 3; ++k) {
            auto [x, y] = wides[k];
            auto key = Key(x, y);
            b.Set(294 + 16 * k, pair(r.Runners[static_cast<size_t>(x)], r.Runners[static_cast<size_t>(y)]));
            b.SetInt(298 + 16 * k, 9, (o.WideLow.at(key) + o.WideHigh.at(key)) / 2 * 10).SetInt(307 + 16 * k, 3, o.WideRank.at(key));
        }
        // Here the finishing order counts, so neither the numbers nor the lookup key are sorted,
        // unlike the pair and trio bets around it.
        b.Set(454, Num(a.Umaban, 2) + Num(s.Umaban, 2));
        b.SetInt(458, 9, o.Exacta.at({ia, is}) * 10).SetInt(467, 3, o.ExactaRank.at({ia, is}));
        std::vector<int> trio = {a.Umaban, s.Umaban, t.Umaban};
        std::sort(trio.begin(), trio.end());
        b.Set(550, Num(trio[0], 2) + Num(trio[1], 2) + Num(trio[2], 2));
        auto trioKey = TrioKey(ia, is, it);
        b.SetInt(556, 9, o.Trio.at(trioKey) * 10).SetInt(565, 3, o.TrioRank.at(trioKey));
        b.Set(604, Num(a.Umaban, 2) + Num(s.Umaban, 2) + Num(t.Umaban, 2));
        auto triKey = std::make_tuple(ia, is, it);
        b.SetInt(610, 9, std::min<int64_t>(o.Trifecta.at(triKey) * 10, 999999999)).SetInt(619, 4, o.TrifectaRank.at(triKey));
        return b.Str();
    }

    OddsTables Tables(const TRace& r, const TOddsModel& m) {
        OddsTables o;
        const int n = m.N;
        auto active = [&](int i) { return !r.Runners[static_cast<size_t>(i)].Scratched; };
        for (int i = 0; i < n; ++i) {
            o.Win.push_back(Odds10(0.8, m.P[static_cast<size_t>(i)], 4, m.Nearest));
            // A third of the pool goes to each placed runner and the chances add up to 3, hence
            // both thirds; they cancel out, leaving 0.8 / Place. A chance of 0.4 gives 20, and the
            // quoted range becomes 16 to 26.
            int64_t mid = Odds10(0.8 / 3.0, m.Place(i) / 3.0, 4, m.Nearest);
            o.PlaceLow.push_back(std::max<int64_t>(10, mid * 8 / 10));
            o.PlaceHigh.push_back(std::min<int64_t>(9999, mid * 13 / 10));
        }
        std::vector<int64_t> w, p;
        for (int i = 0; i < n; ++i) {
            // Larger than the four-digit odds a starter can have, so scratched runners rank behind
            // the starters and leave no gap in their ranks.
            w.push_back(active(i) ? o.Win[static_cast<size_t>(i)] : 99999);
            p.push_back(active(i) ? o.PlaceLow[static_cast<size_t>(i)] : 99999);
        }
        o.WinRank = Ranks(w);
        o.PlaceRank = Ranks(p);
        for (int b1 = 1; b1 <= 8; ++b1)
            for (int b2 = b1; b2 <= 8; ++b2) {
                double prob = 0;
                int pairs = 0;
                for (int i = 0; i < n; ++i)
                    for (int j = i + 1; j < n; ++j) {
                        int wi = r.Runners[static_cast<size_t>(i)].Waku, wj = r.Runners[static_cast<size_t>(j)].Waku;
                        if (std::min(wi, wj) == b1 && std::max(wi, wj) == b2) {
                            // A bracket pair wins with whichever of its runner pairs comes in, so
                            // their chances are added. With 14 runners brackets 1 and 3 cover two
                            // pairs, runner 1 with runners 3 and 4.
                            prob += m.Quinella(i, j);
                            ++pairs;
                        }
                    }
                // A bracket with a single runner has no pair with itself; such a combination is
                // left out of the list and gets no slot in the record.
                if (pairs == 0) continue;
                o.WakuList.emplace_back(b1, b2);
                o.WakuOdds[{b1, b2}] = Odds10(0.775, prob, 5, m.Nearest);
            }
        RankMap(o.WakuList, o.WakuOdds, o.WakuRank);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                if (i == j || !active(i) || !active(j)) continue;
                o.ExactaList.emplace_back(i, j);
                o.Exacta[{i, j}] = Odds10(0.75, m.Exacta(i, j), 6, m.Nearest);
                // One double loop serves both kinds of bet: ordered pairs in both directions,
                // unordered ones only with the lower index first. This is the key form that Key
                // produces.
                if (i < j) {
                    o.PairList.emplace_back(i, j);
                    o.Quinella[{i, j}] = Odds10(0.775, m.Quinella(i, j), 6, m.Nearest);
                    int64_t mid = Odds10(0.775 / 3.0, m.Wide(i, j) / 3.0, 5, m.Nearest);
                    o.WideLow[{i, j}] = std::max<int64_t>(10, mid * 8 / 10);
                    o.WideHigh[{i, j}] = std::min<int64_t>(99999, mid * 13 / 10);
                }
            }
        RankMap(o.PairList, o.Quinella, o.QuinellaRank);
        RankMap(o.PairList, o.WideLow, o.WideRank);
        RankMap(o.ExactaList, o.Exacta, o.ExactaRank);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                for (int k = 0; k < n; ++k) {
                    // For 18 starters this leaves 18 x 17 x 16 = 4896 trifectas and, with
                    // ascending indexes, 816 trios.
                    if (i == j || j == k || i == k || !active(i) || !active(j) || !active(k)) continue;
                    o.TrifectaList.emplace_back(i, j, k);
                    o.Trifecta[{i, j, k}] = Odds10(0.725, m.Trifecta(i, j, k), 7, m.Nearest);
                    if (i < j && j < k) {
                        o.TrioList.emplace_back(i, j, k);
                        o.Trio[{i, j, k}] = Odds10(0.75, m.Trio(i, j, k), 6, m.Nearest);
                    }
                }
        RankMap(o.TrioList, o.Trio, o.TrioRank);
        RankMap(o.TrifectaList, o.Trifecta, o.TrifectaRank);
        return o;
    }

    // The six odds records of a race, final odds announced at the post time.
    std::vector<std::string> OddsRecords(const TRace& r, OddsTables& o, char kind, const std::string& created, bool nar) {
        const int n = static_cast<int>(r.Runners.size());
        // Factor for the betting totals, so JRA pools come out about ten times as large as NAR
        // pools.
        const int64_t scale = nar ? 1 : 10;
        auto head = [&](const char* id) {
            TRecordBuilder b = Head(id, kind, created, r);
            b.Set(28, Mmdd(r.Date) + Num(r.Post, 4));
            b.SetInt(36, 2, n).SetInt(38, 2, r.Starters());
            return b;
        };
        auto um = [&](int i) { return Num(r.Runners[static_cast<size_t>(i)].Umaban, 2); };
        // Draws from the main stream, eight times per race. The order in which races are written
        // therefore influences the totals and the training times drawn after them.
        auto total = [&](int64_t base) { return base * scale + rng_.Range(0, 99999); };
        std::vector<std::string> out;

        TRecordBuilder o1 = head("O1");
        o1.Set(40, "777").Set(43, "3");
        for (int i = 0; i < n; ++i) {
            bool off = r.Runners[static_cast<size_t>(i)].Scratched;
            // Dashes and stars take the places of odds and rank, so the slot keeps its 8
            // characters and later runners stay at their positions. The 28 slots run from 44 to
            // 267, the place slots of 12 follow from 268.
            o1.Set(44 + 8 * i, um(i) + (off ? "----**" : Num(o.Win[static_cast<size_t>(i)], 4) + Num(o.WinRank[static_cast<size_t>(i)], 2)));
            o1.Set(268 + 12 * i, um(i) + (off ? "--------**"
                                               : Num(o.PlaceLow[static_cast<size_t>(i)], 4) + Num(o.PlaceHigh[static_cast<size_t>(i)], 4) +
                                                     Num(o.PlaceRank[static_cast<size_t>(i)], 2)));
        }
        // Slots are filled without gaps in list order. There can be 36 bracket pairs of 9
        // characters, which end at 927, just before the totals.
        for (size_t k = 0; k < o.WakuList.size(); ++k) {
            auto key = o.WakuList[k];
            o1.Set(604 + 9 * static_cast<int>(k), std::to_string(key.first) + std::to_string(key.second) +
                                                     Num(o.WakuOdds[key], 5) + Num(o.WakuRank[key], 2));
        }
        o1.Set(928, Num(total(1200000), 11)).Set(939, Num(total(800000), 11)).Set(950, Num(total(250000), 11));
        out.push_back(o1.Str());

        TRecordBuilder o2 = head("O2"), o3 = head("O3");
        o2.Set(40, "7");
        o3.Set(40, "7");
        // 18 runners make 153 pairs, and 41 + 13 x 153 = 2030 is the position of the O2 total; for
        // O3 it is 41 + 17 x 153 = 2642. More than 18 runners would therefore overwrite the
        // totals.
        for (size_t k = 0; k < o.PairList.size(); ++k) {
            auto [i, j] = o.PairList[k];
            o2.Set(41 + 13 * static_cast<int>(k), um(i) + um(j) + Num(o.Quinella[{i, j}], 6) + Num(o.QuinellaRank[{i, j}], 3));
            o3.Set(41 + 17 * static_cast<int>(k), um(i) + um(j) + Num(o.WideLow[{i, j}], 5) + Num(o.WideHigh[{i, j}], 5) +
                                                      Num(o.WideRank[{i, j}], 3));
        }
        o2.Set(2030, Num(total(1500000), 11));
        o3.Set(2642, Num(total(700000), 11));
        out.push_back(o2.Str());
        out.push_back(o3.Str());

        TRecordBuilder o4 = head("O4");
        o4.Set(40, "7");
        // Ordered pairs number at most 306, and 41 + 13 x 306 = 4019, where the total stands.
        for (size_t k = 0; k < o.ExactaList.size(); ++k) {
            auto [i, j] = o.ExactaList[k];
            o4.Set(41 + 13 * static_cast<int>(k), um(i) + um(j) + Num(o.Exacta[{i, j}], 6) + Num(o.ExactaRank[{i, j}], 3));
        }
        o4.Set(4019, Num(total(900000), 11));
        out.push_back(o4.Str());

        TRecordBuilder o5 = head("O5");
        o5.Set(40, "7");
        // The same reckoning holds here with 816 trios of 15 characters, which end right before
        // 12281.
        for (size_t k = 0; k < o.TrioList.size(); ++k) {
            auto key = o.TrioList[k];
            auto [i, j, l] = key;
            o5.Set(41 + 15 * static_cast<int>(k), um(i) + um(j) + um(l) + Num(o.Trio[key], 6) + Num(o.TrioRank[key], 3));
        }
        o5.Set(12281, Num(total(1800000), 11));
        out.push_back(o5.Str());

        TRecordBuilder o6 = head("O6");
        o6.Set(40, "7");
        // 4896 slots of 17 characters reach up to the total at 83273. The odds take seven digits
        // and the rank four, one more each than in the other pair and triple records.
        for (size_t k = 0; k < o.TrifectaList.size(); ++k) {
            auto key = o.TrifectaList[k];
            auto [i, j, l] = key;
            o6.Set(41 + 17 * static_cast<int>(k), um(i) + um(j) + um(l) + Num(o.Trifecta[key], 7) + Num(o.TrifectaRank[key], 4));
        }
        o6.Set(83273, Num(total(4500000), 11));
        out.push_back(o6.Str());
        return out;
    }

    std::string UmRecord(const THorse& h, const char* id, const std::string& created, bool nar) {
        TRecordBuilder b(id);
        b.Head('1', created);
        b.SetInt(12, 10, h.Id);
        b.Set(22, "0");
        // The registration date is set to 1 April of the year the horse turns two: a birth date of
        // 20210312 gives 20230401.
        b.SetInt(23, 8, (h.Birth / 10000 + 2) * 10000 + 401);
        b.SetInt(39, 8, h.Birth);
        Field(b, 47, 36, h.Name);
        b.Set(199, "00");
        b.SetInt(201, 1, h.Sex);
        b.Set(202, "1");
        b.SetInt(203, 2, h.Coat);
        // 14 ancestors of 46 characters, ten for the number and 36 for the name, fill 205 to 848.
        for (int a = 0; a < 14; ++a) {
            b.SetInt(205 + 46 * a, 10, h.Pedigree[static_cast<size_t>(a)].first);
            Field(b, 215 + 46 * a, 36, h.Pedigree[static_cast<size_t>(a)].second);
        }
        b.SetInt(849, 1, nar ? 0 : h.Trainer->Region);
        b.SetInt(850, 5, h.Trainer->Code);
        Field(b, 855, 8, h.Trainer->Short());
        b.SetInt(883, 8, h.BreederCode);
        Field(b, 891, 72, h.Breeder);
        Field(b, 963, 20, h.Place);
        b.SetInt(983, 6, h.OwnerCode);
        Field(b, 989, 64, h.Owner);
        int others = h.Runs - h.Wins - h.Seconds - h.Thirds;
        // Six numbers of three digits, 18 characters. Fourth and fifth places are not invented and
        // stay zero, so the last number takes the remaining runs: 10 runs with 3, 2 and 1 give
        // "003002001000000004".
        std::string counts = Num(h.Wins, 3) + Num(h.Seconds, 3) + Num(h.Thirds, 3) + "000000" + Num(others, 3);
        std::vector<int> style(4, 0);
        // Spreads the runs over four counters in turn, so that their sum equals Runs: 10 runs give
        // 3, 2, 2 and 3.
        for (int k = 0; k < h.Runs; ++k) ++style[static_cast<size_t>(k * 7 % 4)];
        b.SetInt(1053, 9, h.Prize);
        if (!nar) {
            b.SetInt(1062, 9, 0).SetInt(1071, 9, h.Prize / 10).SetInt(1080, 9, 0).SetInt(1089, 9, h.Prize / 2).SetInt(1098, 9, 0);
            // The JRA layout has 27 blocks of these counts, ending where the style counters begin
            // at 1593. Two blocks get the totals, the rest zeros. The NAR layout below differs in
            // positions and gets one block.
            for (int k = 0; k < 27; ++k) b.Set(1107 + 18 * k, k < 2 ? counts : std::string(18, '0'));
            for (int k = 0; k < 4; ++k) b.SetInt(1593 + 3 * k, 3, style[static_cast<size_t>(k)]);
            b.SetInt(1605, 3, h.Runs);
        } else {
            b.SetInt(1062, 9, h.Prize / 10).SetInt(1071, 9, h.Prize / 2);
            b.Set(1080, counts);
            for (int k = 0; k < 4; ++k) b.SetInt(1476 + 3 * k, 3, style[static_cast<size_t>(k)]);
            b.SetInt(1488, 3, h.Runs);
        }
        return b.Str();
    }

    std::string KsRecord(const TPerson& p, const std::string& created) {
        TRecordBuilder b("KS");
        b.Head('1', created);
        b.SetInt(12, 5, p.Code);
        b.Set(17, "0");
        // Dates follow from the code, so a person has the same ones on each run without a draw.
        // Code 1001 gives 20110301 here and 19930301 for the birth; the month stays between 1 and
        // 9.
        b.SetInt(18, 8, 20100301 + (p.Code % 10) * 10000);
        b.SetInt(34, 8, 19880101 + (p.Code % 12) * 10000 + (p.Code % 9) * 100);
        Field(b, 42, 34, p.Full());
        b.SetInt(231, 1, p.Region);
        return b.Str();
    }

    // Makes the record of a bet over several races: five winners, or first and second of three
    // races when tripleUmatan is set. Both forms have to fit the same ten characters. The payout
    // multiplies up the fair price of each leg after a deduction.
    std::string WfRecord(const std::vector<const TRace*>& legs, bool tripleUmatan, const std::string& created) {
        TRecordBuilder b("WF");
        b.Head('7', created);
        b.Set(12, legs[0]->Date);
        std::string combination;
        double payout = 70.0;
        for (size_t i = 0; i < legs.size(); ++i) {
            const TRace& r = *legs[i];
            b.Set(22 + 8 * static_cast<int>(i), r.Course);
            b.SetInt(24 + 8 * static_cast<int>(i), 2, r.Kai);
            b.SetInt(26 + 8 * static_cast<int>(i), 2, r.Nichi);
            b.SetInt(28 + 8 * static_cast<int>(i), 2, r.No);
            const TRunner& first = r.Runners[static_cast<size_t>(r.Order[0])];
            const TRunner& second = r.Runners[static_cast<size_t>(r.Order[1])];
            // Throws if a leg has not been through Market yet, so the records of the meetings have
            // to be made first.
            const TOddsModel& m = markets_.at(RaceKeyOf(r));
            combination += Num(first.Umaban, 2);
            if (tripleUmatan) {
                combination += Num(second.Umaban, 2);
                payout *= 0.75 / m.Exacta(r.Order[0], r.Order[1]);
            } else {
                payout *= 0.8 / m.P[static_cast<size_t>(r.Order[0])];
            }
        }
        if (tripleUmatan) {  // the twelve digits written as a hexadecimal number
            // Five winners give ten digits, but three pairs give twelve. As hexadecimal even the
            // largest, 999999999999, needs just ten digits: E8D4A50FFF. The loop starts with the
            // lowest digit and inserts at the front, and its fixed ten rounds supply leading
            // zeros.
            uint64_t v = std::stoull(combination);
            static const char* hex = "0123456789ABCDEF";
            std::string h;
            for (int i = 0; i < 10; ++i, v >>= 4) h.insert(h.begin(), hex[v & 15]);
            combination = h;
        }
        // WIN5 pays per 100-yen ticket in whole 10 yen; triple umatan per
        // 10-yen ticket in whole yen, payout being per 100 yen.
        const int64_t least = tripleUmatan ? 10 : 100;
        // A payout of 123456.7 becomes 12345 yen for the triple umatan and 123450 yen for WIN5.
        // The upper limits keep the amount within nine digits.
        int64_t yen = tripleUmatan ? std::min<int64_t>(static_cast<int64_t>(payout / 10), 999999999)
                                   : std::min<int64_t>(static_cast<int64_t>(payout / 10) * 10, 999999990);
        // Applied before the division below, which it also keeps away from zero.
        yen = std::max(yen, least);
        b.Set(152, Num(0, 15));
        b.Set(167, combination);
        b.SetInt(177, 9, yen);
        b.SetInt(186, 10, std::max<int64_t>(1, 300000000 / yen));
        return b.Str();
    }

    std::string WhRecord(const TRace& r, const std::string& created) {
        TRecordBuilder b = Head("WH", '1', created, r);
        // One hour before the start. Subtracting 100 from an hhmm number leaves the minutes alone:
        // 950 becomes 850 and is written as "0850".
        int announce = r.Post - 100;
        b.Set(28, Mmdd(r.Date) + Num(announce, 4));
        for (const TRunner& run : r.Runners) {
            // The slot follows from the runner's number, not from a running count. A scratched
            // runner keeps its slot with number and name but gets no weight.
            int at = 36 + 45 * (run.Umaban - 1);
            b.SetInt(at, 2, run.Umaban);
            Field(b, at + 2, 36, run.Horse->Name);
            if (run.Scratched) continue;
            b.SetInt(at + 38, 3, run.Weight);
            b.Set(at + 41, run.Change > 0 ? "+" : run.Change < 0 ? "-" : " ");
            b.SetInt(at + 42, 3, std::abs(run.Change));
        }
        return b.Str();
    }

    // Data-mining values of a race as published on the morning of the day:
    // predicted times (DM) and match scores (TM) of every registered runner,
    // led by its strength with noise of the own stream.
    std::string DmRecord(const TRace& r, TRng& rng) {
        TRecordBuilder b = Head("DM", '2', r.Date, r);
        b.Set(28, "0900");
        const double lap = r.Turf() ? 1200.0 : 1260.0;  // hundredths of a second per 200 m
        for (const TRunner& run : r.Runners) {
            const int at = 32 + 15 * (run.Umaban - 1);
            // Starts from an even pace and takes time off for strength, with a logarithm so that
            // very strong runners do not get absurd times. On 1600 m turf with strength 4 it is
            // 9600 - 83.2 = 9516.8.
            const double base = r.Distance / 200.0 * lap - 60.0 * std::log(run.Strength);
            const int t = static_cast<int>(base) + rng.Range(-40, 40);
            b.SetInt(at, 2, run.Umaban);
            // Minutes, seconds and hundredths in five digits: 9516 becomes "13516".
            b.Set(at + 2, Num(t / 6000, 1) + Num(t % 6000 / 100, 2) + Num(t % 100, 2));
            b.SetInt(at + 7, 4, rng.Range(20, 90));
            b.SetInt(at + 11, 4, rng.Range(20, 90));
        }
        return b.Str();
    }

    std::string TmRecord(const TRace& r, TRng& rng) {
        TRecordBuilder b = Head("TM", '2', r.Date, r);
        b.Set(28, "0900");
        for (const TRunner& run : r.Runners) {
            const int at = 32 + 6 * (run.Umaban - 1);
            // Strength 1 centres on 200 and strength 25 on about 586, each with up to 60 points of
            // noise. The clamp keeps scores positive and within three digits.
            const int score = std::clamp(static_cast<int>(200.0 + 120.0 * std::log(run.Strength)) + rng.Range(-60, 60), 1, 999);
            b.SetInt(at, 2, run.Umaban);
            b.SetInt(at + 2, 4, score);
        }
        return b.Str();
    }

    std::string WeRecord(const TMeeting& m, const std::string& created) {
        TRecordBuilder b("WE");
        b.Head('1', created).Set(12, m.Date).Set(20, m.Course).SetInt(22, 2, m.Kai).SetInt(24, 2, m.Nichi);
        b.Set(26, Mmdd(m.Date) + "0830").Set(34, "1");
        b.SetInt(35, 1, m.Weather).SetInt(36, 1, m.TurfGoing).SetInt(37, 1, m.DirtGoing);
        return b.Str();
    }

    std::string AvRecord(const TRace& r, const TRunner& run, const std::string& created) {
        TRecordBuilder b = Head("AV", '1', created, r);
        b.Set(28, Mmdd(r.Date) + "0815");
        b.SetInt(36, 2, run.Umaban);
        Field(b, 38, 36, run.Horse->Name);
        b.Set(74, "001");
        return b.Str();
    }

    // A jockey change of the runner: the new jockey after, the old one before.
    std::string JcRecord(const TRace& r, const TRunner& run, const TPerson& jockey, const std::string& created) {
        TRecordBuilder b = Head("JC", '1', created, r);
        b.Set(28, Mmdd(r.Date) + "0910");
        b.SetInt(36, 2, run.Umaban);
        Field(b, 38, 36, run.Horse->Name);
        int at = 74;
        // Two blocks of 43 characters, the new jockey at 74 and the former one at 117. The order
        // of this list is what tells them apart in the record. Both get the same carried weight.
        for (const TPerson* p : {&jockey, run.Jockey}) {
            b.SetInt(at, 3, run.Futan);
            b.SetInt(at + 3, 5, p->Code);
            Field(b, at + 8, 34, p->Full());
            b.Set(at + 42, "0");
            at += 43;
        }
        return b.Str();
    }

    // A start time moved by minutes.
    std::string TcRecord(const TRace& r, int minutes, const std::string& created) {
        TRecordBuilder b = Head("TC", '1', created, r);
        b.Set(28, Mmdd(r.Date) + "1130");
        // Goes through minutes since midnight, because adding to an hhmm number fails at the full
        // hour: 1625 and 10 minutes give 995 minutes and so 1635, and 1655 would correctly become
        // 1705.
        int later = r.Post / 100 * 60 + r.Post % 100 + minutes;
        b.SetInt(36, 4, later / 60 * 100 + later % 60);
        b.SetInt(40, 4, r.Post);
        return b.Str();
    }

    // A course moved to another distance and track.
    std::string CcRecord(const TRace& r, int distance, int track, const std::string& created) {
        TRecordBuilder b = Head("CC", '1', created, r);
        b.Set(28, Mmdd(r.Date) + "0800");
        b.SetInt(36, 4, distance).SetInt(40, 2, track);
        b.SetInt(42, 4, r.Distance).SetInt(46, 2, r.Track);
        b.Set(48, "4");
        return b.Str();
    }

    // The live changes of a meeting day: a jockey change in race 4, the last
    // race's start ten minutes later, race 5 on another course.
    void LiveChanges(const TMeeting& m, const std::vector<TPerson>& jockeys, const std::string& created,
                     std::vector<std::string>& jc, std::vector<std::string>& tc, std::vector<std::string>& cc) {
        // Expects twelve races; at() throws if a meeting is shorter. The runner that changes its
        // jockey is the second of race 4.
        const TRace& fourth = m.Races.at(3);
        const TRunner& run = fourth.Runners.at(1);
        const TPerson* stand = &jockeys.at(0);
        for (const TPerson& p : jockeys) {
            bool riding = false;
            // Compares addresses, so the list passed in must be the one the runners' jockeys were
            // taken from; a copy would make everyone look free. With more jockeys than runners a
            // free one is found, and the first entry is a mere fallback.
            for (const TRunner& other : fourth.Runners) riding = riding || other.Jockey == &p;
            if (!riding) {
                stand = &p;
                break;
            }
        }
        jc.push_back(JcRecord(fourth, run, *stand, created));
        tc.push_back(TcRecord(m.Races.back(), 10, created));
        const TRace& fifth = m.Races.at(4);
        // A turf race goes to the dirt; a dirt race is run 100 m longer.
        cc.push_back(fifth.Turf() ? CcRecord(fifth, fifth.Distance, m.DirtTrack, created)
                                  : CcRecord(fifth, fifth.Distance + 100, fifth.Track, created));
    }

    std::string HcRecord(const THorse& h, int date, int time, const std::string& created) {
        TRecordBuilder b("HC");
        b.Head('1', created);
        b.SetInt(12, 1, h.Trainer->Region == 1 ? 0 : 1);
        b.SetInt(13, 8, date);
        b.SetInt(21, 4, time);
        b.SetInt(25, 10, h.Id);
        // Four section times in tenths of a second, from the farthest to the last. The record
        // stores running sums next to them: 140, 130, 125 and 120 give 515, 375 and 245. The four
        // draws come from the main stream, so the order of calls matters.
        int l4 = rng_.Range(125, 160), l3 = rng_.Range(120, 150), l2 = rng_.Range(118, 145), l1 = rng_.Range(115, 145);
        b.SetInt(35, 4, l4 + l3 + l2 + l1).SetInt(39, 3, l4);
        b.SetInt(42, 4, l3 + l2 + l1).SetInt(46, 3, l3);
        b.SetInt(49, 4, l2 + l1).SetInt(53, 3, l2);
        b.SetInt(56, 3, l1);
        return b.Str();
    }

    // ---- files ---------------------------------------------------------

    void WriteRecords(const std::string& dir, const std::string& name, const std::vector<std::string>& records) {
        // Records are joined without a separator, as they carry their own line end. The folder
        // must end in its two-letter name and a slash, since its last three characters become the
        // start of the name listed in Written.
        std::string data;
        for (const std::string& r : records) data += r;
        WriteFileAtomic(dir + name + ".z", CompressLinkReplayData(data));
        Written.push_back(dir.substr(dir.size() - 3) + name + ".z");
    }

    void WriteText(const std::string& dir, const std::string& name, const std::vector<std::string>& lines) {
        WriteFileAtomic(dir + name, JoinLinesCrLf(lines));
        Written.push_back(dir.substr(dir.size() - 3) + name);
    }

    // Makes the JRA records and files. Stored files are entered in index.txt as they are written;
    // the remaining ones are reachable through realtime.txt only. The first meeting must be Tokyo
    // and the second Kyoto, as the WIN5 legs are picked by position.
    void WriteJra(const std::string& dir, const std::vector<TMeeting*>& meetings, const TMeeting& earlier) {
        const std::string date = "20240602", created = "20240603", ext = ".jvd";
        std::vector<std::string> ra, se, hr, wh, we, av, um, hc1, hc2, video;
        std::vector<std::string> odds[6];
        std::map<int, const TPerson*> jockeys;
        for (TMeeting* m : meetings) {
            we.push_back(WeRecord(*m, date));
            for (TRace& r : m->Races) {
                // First step for a race, because SE and HR records read the popularity that this
                // call sets.
                const TOddsModel& model = Market(r);
                ra.push_back(RaRecord(r, *m, created));
                for (const TRunner& run : r.Runners) {
                    se.push_back(SeRecord(r, run, *m, created));
                    jockeys[run.Jockey->Code] = run.Jockey;
                    if (run.Scratched) av.push_back(AvRecord(r, run, date));
                }
                OddsTables tables = Tables(r, model);
                hr.push_back(HrRecord(r, tables, created));
                std::vector<std::string> o = OddsRecords(r, tables, '4', created, false);
                for (int k = 0; k < 6; ++k) odds[k].push_back(o[static_cast<size_t>(k)]);
                wh.push_back(WhRecord(r, date));
                video.push_back(r.Date + r.Course + Num(r.No, 2));
            }
        }
        // Masters and training in registration order.
        std::vector<const THorse*> horses;
        for (TMeeting* m : meetings)
            for (const TRace& r : m->Races)
                for (const TRunner& run : r.Runners) horses.push_back(run.Horse);
        // Ids are distinct, so the order is definite. It also fixes which horse gets which
        // training times, since HcRecord draws while it goes through this list.
        std::sort(horses.begin(), horses.end(), [](const THorse* a, const THorse* b) { return a->Id < b->Id; });
        for (const THorse* h : horses) {
            um.push_back(UmRecord(*h, "UM", created, false));
            hc1.push_back(HcRecord(*h, 20240526, 600 + static_cast<int>(h->Id % 5) * 12, "20240526"));
            hc2.push_back(HcRecord(*h, 20240529, 630 + static_cast<int>(h->Id % 7) * 9, "20240529"));
        }
        // Sorting whole records works as sorting by fields: the head is the same throughout, then
        // come the side, date, time and Id at fixed widths.
        std::sort(hc1.begin(), hc1.end());
        std::sort(hc2.begin(), hc2.end());
        std::vector<std::string> ks;
        for (const auto& [code, p] : jockeys) ks.push_back(KsRecord(*p, created));

        const TMeeting& tokyo = *meetings[0];
        const TMeeting& kyoto = *meetings[1];
        // The legs alternate between the courses in order of their start times: 1450, 1505, 1530,
        // 1545 and 1625.
        std::string wf = WfRecord({&kyoto.Races[9], &tokyo.Races[9], &kyoto.Races[10], &tokyo.Races[10], &tokyo.Races[11]},
                                  false, created);

        std::vector<std::string> index = {"# dataspec,timestamp,options,file"};
        auto stored = [&](const std::string& dataspec, const std::string& stamp, const std::string& opts, const std::string& id,
                          const std::string& day, const std::vector<std::string>& recs) {
            // Writes the file before adding its line, so a failed write leaves no entry behind.
            // The index itself is saved after the last stored file.
            std::string name = id + day + ext;
            WriteRecords(dir, name, recs);
            index.push_back(dataspec + "," + stamp + "," + opts + "," + name + ".z");
        };
        stored("SLOP", "20240526190000", "134", "HC", "20240526", hc1);
        stored("SLOP", "20240529190000", "134", "HC", "20240529", hc2);
        // The earlier day's results and payouts, stored the day after it.
        {
            const std::string day = earlier.Date, made = "20240527";
            std::vector<std::string> ra0, se0, hr0;
            for (const TRace& r : earlier.Races) {
                ra0.push_back(RaRecord(r, earlier, made));
                for (const TRunner& run : r.Runners) se0.push_back(SeRecord(r, run, earlier, made));
                // Uses the plain model and not Market, so the caller's win rates are not asked for
                // this day. It is the model Result took the popularity from, so ranks and payouts
                // agree.
                hr0.push_back(HrRecord(r, Tables(r, MakeModel(r)), made));
            }
            stored("RACE", "20240527100000", "1234", "RA", day, ra0);
            stored("RACE", "20240527100100", "1234", "SE", day, se0);
            stored("RACE", "20240527100200", "1234", "HR", day, hr0);
        }
        stored("RACE", "20240603100000", "1234", "RA", date, ra);
        stored("RACE", "20240603100100", "1234", "SE", date, se);
        stored("RACE", "20240603100200", "1234", "HR", date, hr);
        for (int k = 0; k < 6; ++k)
            stored("RACE", "2024060310030" + std::to_string(k), "1234", "O" + std::to_string(k + 1), date, odds[k]);
        stored("RACE", "20240603100400", "1234", "WF", date, {wf});
        stored("DIFN", "20240603110000", "134", "UM", date, um);
        stored("DIFN", "20240603110100", "134", "KS", date, ks);
        std::vector<std::string> jc, tc, cc;
        for (const TMeeting* m : meetings) LiveChanges(*m, jraJockeys_, date, jc, tc, cc);
        // These files are not entered in the stored index, as they carry news of the race day
        // itself.
        WriteRecords(dir, "WH" + date + ext, wh);
        WriteRecords(dir, "WE" + date + ext, we);
        WriteRecords(dir, "AV" + date + ext, av);
        WriteRecords(dir, "JC" + date + ext, jc);
        WriteRecords(dir, "TC" + date + ext, tc);
        WriteRecords(dir, "CC" + date + ext, cc);
        // Data mining draws from a stream of its own, so the records above
        // stay as they were generated before it.
        TRng miningRng(0x4D494E47);
        std::vector<std::string> dm, tm;
        for (const TMeeting* m : meetings)
            for (const TRace& r : m->Races) {
                // DM and TM of a race are drawn in turn from one stream, so splitting this into
                // two loops would change the values.
                dm.push_back(DmRecord(r, miningRng));
                tm.push_back(TmRecord(r, miningRng));
            }
        // Set-up data only, so the weekly refresh (normal data) passes them by.
        stored("MING", "20240602090000", "34", "DM", date, dm);
        stored("MING", "20240602090100", "34", "TM", date, tm);
        WriteText(dir, "index.txt", index);
        std::vector<std::string> realtime = {"# dataspec,file: the records of the requested key"};
        // Points to the files already written for stored data, so both ways of access deliver the
        // same records. One dataspec may have several lines, one per file.
        for (const char* id : {"RA", "SE", "HR"}) realtime.push_back(std::string("0B12,") + id + date + ext + ".z");
        realtime.push_back("0B11,WH" + date + ext + ".z");
        for (const char* id : {"WE", "AV", "JC", "TC", "CC"}) realtime.push_back(std::string("0B14,") + id + date + ext + ".z");
        for (int k = 1; k <= 6; ++k) realtime.push_back("0B30,O" + std::to_string(k) + date + ext + ".z");
        realtime.push_back("0B51,WF" + date + ext + ".z");
        realtime.push_back("0B13,DM" + date + ext + ".z");
        realtime.push_back("0B17,TM" + date + ext + ".z");
        WriteText(dir, "realtime.txt", realtime);
        WriteText(dir, "video.txt", video);
    }

    // The NAR counterpart of WriteJra for a single meeting. Horses go into NU records, and there
    // are no training, mining or AV files and no video list. Records are dated on the race day
    // itself, and the stored timestamps lie after the last start at 2110.
    void WriteNar(const std::string& dir, TMeeting& m) {
        const std::string date = m.Date, created = m.Date, ext = ".nvd";
        std::vector<std::string> ra, se, hr, wh, nu, ks;
        std::vector<std::string> odds[6];
        std::map<int, const TPerson*> jockeys;
        std::vector<const THorse*> horses;
        for (TRace& r : m.Races) {
            // As in WriteJra this must precede the SE and HR records of the race, and the later
            // WfRecord depends on it.
            const TOddsModel& model = Market(r);
            ra.push_back(RaRecord(r, m, created));
            for (const TRunner& run : r.Runners) {
                se.push_back(SeRecord(r, run, m, created));
                jockeys[run.Jockey->Code] = run.Jockey;
                horses.push_back(run.Horse);
            }
            OddsTables tables = Tables(r, model);
            hr.push_back(HrRecord(r, tables, created));
            std::vector<std::string> o = OddsRecords(r, tables, '5', created, true);
            for (int k = 0; k < 6; ++k) odds[k].push_back(o[static_cast<size_t>(k)]);
            wh.push_back(WhRecord(r, date));
        }
        std::sort(horses.begin(), horses.end(), [](const THorse* a, const THorse* b) { return a->Id < b->Id; });
        for (const THorse* h : horses) nu.push_back(UmRecord(*h, "NU", created, true));
        for (const auto& [code, p] : jockeys) ks.push_back(KsRecord(*p, created));
        // The last three races, in order; their markets exist by now.
        std::string tu = WfRecord({&m.Races[9], &m.Races[10], &m.Races[11]}, true, created);

        std::vector<std::string> index = {"# dataspec,timestamp,options,file"};
        auto stored = [&](const std::string& dataspec, const std::string& stamp, const std::string& opts, const std::string& id,
                          const std::vector<std::string>& recs) {
            std::string name = id + date + ext;
            WriteRecords(dir, name, recs);
            index.push_back(dataspec + "," + stamp + "," + opts + "," + name + ".z");
        };
        stored("RACE", "20240603220000", "1234", "RA", ra);
        stored("RACE", "20240603220100", "1234", "SE", se);
        stored("RACE", "20240603220200", "1234", "HR", hr);
        for (int k = 0; k < 6; ++k) stored("RACE", "2024060322030" + std::to_string(k), "1234", "O" + std::to_string(k + 1), odds[k]);
        stored("RACE", "20240603220400", "1234", "WF", {tu});
        stored("DIFN", "20240603230000", "134", "NU", nu);
        stored("DIFN", "20240603230100", "134", "KS", ks);
        std::vector<std::string> jc, tc, cc;
        LiveChanges(m, narJockeys_, date, jc, tc, cc);
        WriteRecords(dir, "WH" + date + ext, wh);
        WriteRecords(dir, "WE" + date + ext, {WeRecord(m, date)});
        WriteRecords(dir, "JC" + date + ext, jc);
        WriteRecords(dir, "TC" + date + ext, tc);
        WriteRecords(dir, "CC" + date + ext, cc);
        WriteText(dir, "index.txt", index);
        std::vector<std::string> realtime = {"# dataspec,file: the records of the requested key"};
        // RA and SE are listed under two dataspecs, while the payouts in HR are reachable only
        // under the second.
        for (const char* id : {"RA", "SE"}) realtime.push_back(std::string("0B15,") + id + date + ext + ".z");
        for (const char* id : {"RA", "SE", "HR"}) realtime.push_back(std::string("0B12,") + id + date + ext + ".z");
        realtime.push_back("0B11,WH" + date + ext + ".z");
        for (const char* id : {"WE", "JC", "TC", "CC"}) realtime.push_back(std::string("0B14,") + id + date + ext + ".z");
        for (int k = 1; k <= 6; ++k) realtime.push_back("0B30,O" + std::to_string(k) + date + ext + ".z");
        realtime.push_back("0B51,WF" + date + ext + ".z");
        WriteText(dir, "realtime.txt", realtime);
    }

    // Called once for each race of the demo days, when Market first sees it.
    TDemoWinRates winRates_;
    std::map<std::string, TOddsModel> markets_;  // by race key
    // Declared before the people, and seeded before the constructor body makes its first draw. Its
    // sequence runs through the names, people, meetings, odds totals and training times.
    TRng rng_;
    std::vector<std::string> names_;
    std::vector<TPerson> jraJockeys_, jraTrainers_, narJockeys_, narTrainers_;
    // Owns the horses for the lifetime of the object; runners, pools and sorted lists only borrow
    // them.
    std::vector<std::unique_ptr<THorse>> horses_;
};

}  // namespace

std::vector<std::string> BuildLinkDemo(const std::string& folder, const TDemoWinRates& winRates) {
    // Checked before anything is made, so a missing function leaves the folder as it was. Errors
    // that arise during writing pass to the caller and can leave a part of the files in place.
    if (!winRates) throw ERangeError("the demo market needs the win rates of the demo index");
    TDemo demo(winRates);
    demo.Build(folder);
    return demo.Written;
}
