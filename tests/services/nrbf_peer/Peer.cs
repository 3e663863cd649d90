// The other side of the cloud save's format: the runtime's own BinaryFormatter writes and reads the
// save's record graph, so that our writer and reader can be checked against it byte for byte.
//
//   FiveHundred.exe write SAMPLE OUT [--library NAME]   the sample graph; under NAME through a binder
//   FiveHundred.exe read FILE [--bind]                   the graph as JSON; --bind binds by type name
//   FiveHundred.exe json SAMPLE                          the sample graph as JSON
//
// The program is built as FiveHundred.exe, so that its classes live in the library our writer names.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Runtime.Serialization;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

[Serializable]
public class PlayerDetail {
    public int id;
    public string username = "guest";
    public double chip = 50000;
    public double highChip;
    public string profileUrl;
}

[Serializable]
public class Level {
    public int _level;
    public string _levelName;
    public double _bonusChips;
    public int _targetGameWon;
    public int _winFrom;
    public float _targetFactor;
}

[Serializable]
public class LevelData {
    public List<Level> Levels = new List<Level>();
}

[Serializable]
public class UserStatistics {
    public int totalGamePlay;
    public int totalGameWon;
    public int totalGameLoss;
    public double highestChipsLevel;
    public double highestHandWon;
    public LevelData currentLevel = new LevelData();
}

[Serializable]
public class SAVEDATA {
    public PlayerDetail myInfo = new PlayerDetail();
    public UserStatistics _statistics = new UserStatistics();
}

// Names every type under another library on the way out, and binds by type name on the way in.
class OtherLibrary : SerializationBinder {
    readonly string library;
    public OtherLibrary(string library) { this.library = library; }

    public override void BindToName(Type type, out string assemblyName, out string typeName) {
        if (type == typeof(List<Level>)) {
            assemblyName = null;
            typeName = "System.Collections.Generic.List`1[[Level, " + library + "]]";
        } else if (type.Assembly == typeof(SAVEDATA).Assembly) {
            assemblyName = library;
            typeName = type.FullName;
        } else {
            assemblyName = null;
            typeName = null;
        }
    }

    public override Type BindToType(string assemblyName, string typeName) {
        if (typeName.StartsWith("System.Collections.Generic.List`1[[Level")) return typeof(List<Level>);
        switch (typeName) {
            case "SAVEDATA": return typeof(SAVEDATA);
            case "PlayerDetail": return typeof(PlayerDetail);
            case "UserStatistics": return typeof(UserStatistics);
            case "LevelData": return typeof(LevelData);
            case "Level": return typeof(Level);
            case "Level[]": return typeof(Level[]);
        }
        return null;
    }
}

static class Peer {
    // Equal texts are one string object, as our writer takes them.
    static string S(string s) { return string.Intern(s); }

    static Level Band(int level, string name, double bonus, int from, int target, float factor) {
        return new Level { _level = level, _levelName = S(name), _bonusChips = bonus, _winFrom = from,
                           _targetGameWon = target, _targetFactor = factor };
    }

    static SAVEDATA Sample(string name) {
        var d = new SAVEDATA();
        d.myInfo.username = S("guest");
        d.myInfo.profileUrl = S("");
        switch (name) {
            case "empty":
                break;
            case "bands":
                d.myInfo.username = S("Kim");
                d.myInfo.chip = 77000;
                d.myInfo.highChip = 80000.5;
                d.myInfo.profileUrl = S("/home/kim/.local/share/fivehundred/profilepic.png");
                d._statistics.totalGamePlay = 40;
                d._statistics.totalGameWon = 12;
                d._statistics.totalGameLoss = 28;
                d._statistics.highestChipsLevel = 91500;
                d._statistics.highestHandWon = 520;
                var bands = new[] {
                    Band(0, "1-5", 500, 0, 5, 20f), Band(1, "5-10", 1000, 5, 10, 5f),
                    Band(2, "10-20", 1500, 10, 20, 1f), Band(3, "20-50", 2000, 20, 50, 0.8f),
                    Band(4, "50-80", 2500, 50, 80, 0.4f), Band(5, "80-120", 3000, 80, 120, 0.4f),
                    Band(6, "120-150", 3500, 120, 150, 0.4f), Band(7, "150-200", 4000, 150, 200, 0.4f),
                    Band(8, "200-450", 4500, 200, 450, 0.4f), Band(9, "450+", 5000, 450, 1000, 0.2f)};
                foreach (var b in bands) d._statistics.currentLevel.Levels.Add(b);
                break;
            case "shared":
                d.myInfo.id = 7;
                d.myInfo.username = S("Ann");
                d.myInfo.profileUrl = S("Ann");
                d.myInfo.chip = 0.25;
                d._statistics.currentLevel.Levels.Add(Band(0, "Ann", 1e300, -5, 2147483647, 1e-30f));
                break;
            case "odd":
                d.myInfo.username = S("Zo\u00eb \u2660 \U0001F0A1");
                d.myInfo.chip = double.NaN;
                d.myInfo.highChip = double.PositiveInfinity;
                d._statistics.highestChipsLevel = double.NegativeInfinity;
                d._statistics.totalGamePlay = int.MaxValue;
                d._statistics.totalGameLoss = int.MinValue;
                d._statistics.currentLevel.Levels.Add(Band(1, "", double.NaN, 0, 0, float.PositiveInfinity));
                d._statistics.currentLevel.Levels.Add(Band(2, "", -0.0, 0, 0, float.NaN));
                break;
            default:
                throw new ArgumentException("no sample " + name);
        }
        return d;
    }

    static string Num(double v) {
        if (double.IsNaN(v)) return "\"NaN\"";
        if (double.IsPositiveInfinity(v)) return "\"Infinity\"";
        if (double.IsNegativeInfinity(v)) return "\"-Infinity\"";
        return v.ToString("R", CultureInfo.InvariantCulture);
    }
    static string Num(float v) {
        if (float.IsNaN(v) || float.IsInfinity(v)) return Num((double)v);
        return v.ToString("R", CultureInfo.InvariantCulture);
    }
    static string Str(string s) {
        if (s == null) s = "";
        var b = new StringBuilder("\"");
        foreach (char c in s) {
            if (c == '"' || c == '\\') b.Append('\\').Append(c);
            else if (c < 0x20) b.AppendFormat("\\u{0:x4}", (int)c);
            else b.Append(c);
        }
        return b.Append('"').ToString();
    }

    static string Json(SAVEDATA d) {
        var p = d.myInfo;
        var s = d._statistics;
        var b = new StringBuilder();
        b.Append("{\"myInfo\":{\"id\":").Append(p.id).Append(",\"username\":").Append(Str(p.username))
            .Append(",\"chip\":").Append(Num(p.chip)).Append(",\"highChip\":").Append(Num(p.highChip))
            .Append(",\"profileUrl\":").Append(Str(p.profileUrl)).Append("},\"_statistics\":{\"totalGamePlay\":")
            .Append(s.totalGamePlay).Append(",\"totalGameWon\":").Append(s.totalGameWon)
            .Append(",\"totalGameLoss\":").Append(s.totalGameLoss).Append(",\"highestChipsLevel\":")
            .Append(Num(s.highestChipsLevel)).Append(",\"highestHandWon\":").Append(Num(s.highestHandWon))
            .Append(",\"currentLevel\":{\"Levels\":[");
        var levels = s.currentLevel == null || s.currentLevel.Levels == null ? new List<Level>() : s.currentLevel.Levels;
        for (int i = 0; i < levels.Count; ++i) {
            var l = levels[i];
            if (i > 0) b.Append(',');
            b.Append("{\"_level\":").Append(l._level).Append(",\"_levelName\":").Append(Str(l._levelName))
                .Append(",\"_bonusChips\":").Append(Num(l._bonusChips)).Append(",\"_targetGameWon\":")
                .Append(l._targetGameWon).Append(",\"_winFrom\":").Append(l._winFrom)
                .Append(",\"_targetFactor\":").Append(Num(l._targetFactor)).Append('}');
        }
        return b.Append("]}}}").ToString();
    }

    static int Main(string[] args) {
        try {
            if (args.Length >= 3 && args[0] == "write") {
                var f = new BinaryFormatter();
                if (args.Length == 5 && args[3] == "--library") f.Binder = new OtherLibrary(args[4]);
                using (var o = File.Create(args[2])) f.Serialize(o, Sample(args[1]));
                return 0;
            }
            if (args.Length >= 2 && args[0] == "read") {
                var f = new BinaryFormatter();
                if (args.Length == 3 && args[2] == "--bind") f.Binder = new OtherLibrary("");
                using (var i = File.OpenRead(args[1])) {
                    var d = (SAVEDATA)f.Deserialize(i);
                    Console.Out.Write(Json(d) + "\n");
                }
                return 0;
            }
            if (args.Length == 2 && args[0] == "json") {
                Console.Out.Write(Json(Sample(args[1])) + "\n");
                return 0;
            }
            Console.Error.WriteLine("usage: FiveHundred.exe write SAMPLE OUT [--library NAME] | read FILE [--bind] | json SAMPLE");
            return 2;
        } catch (Exception e) {
            Console.Error.WriteLine(e.GetType().Name + ": " + e.Message);
            return 1;
        }
    }
}
