// The other side of the saved-record tests: .NET's own BinaryFormatter (Mono's), with record types
// declared as the game declares them. Built as Piecemere.exe, version 1.0.0.0, so that the library
// name it writes is the one the game writes.
//
//   mono Piecemere.exe dump IN          prints every field of the record in IN, one per line
//   mono Piecemere.exe echo IN OUT      reads IN and writes the same objects to OUT
//   mono Piecemere.exe nulls OUT        writes a record with null strings and arrays
//   mono Piecemere.exe reshape IN OUT   reads IN and writes it in another legal shape: members
//                                       in reverse order typed as object, states as object[],
//                                       a shared string, other type and library names
using System;
using System.Globalization;
using System.IO;
using System.Reflection;
using System.Runtime.Serialization;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

[assembly: AssemblyVersion("1.0.0.0")]

[Serializable]
public struct Vector3Serializable {
    public float x;
    public float y;
    public float z;
}

public enum TextureFormat { RGB24 = 3, RGBA32 = 4 }

[Serializable]
public class SaveStruct {
    public string ID;
    public string savePath;
    public TextureFormat textureFormat;
    public int texWidth;
    public int texHeigth;
    public bool useRotation;
    public byte[] previewTextureData;
    public byte[] savedTextureData;
    public int puzzleType;
    public int devisions;
    public int[][] states;
    public Vector3Serializable[] puzzleList;
    public Vector3Serializable[] rotationList;
}

// Only the record's own types (and the system's) are ever made from a stream.
sealed class RecordBinder : SerializationBinder {
    public override Type BindToType(string assemblyName, string typeName) {
        switch (typeName) {
            case "SaveStruct": return typeof(SaveStruct);
            case "Vector3Serializable": return typeof(Vector3Serializable);
            case "Vector3Serializable[]": return typeof(Vector3Serializable[]);
            case "TextureFormat": return typeof(TextureFormat);
        }
        if (typeName.StartsWith("System.", StringComparison.Ordinal)) {
            return null;
        }
        throw new SerializationException("unexpected type " + typeName + " of " + assemblyName);
    }
}

// Writes a record the way a differently built program might: every member typed as object (so
// integers travel as MemberPrimitiveTyped), in reverse order, states as object[], a string shared
// by two members, and type and library names of its own.
sealed class ReshapeSurrogate : ISerializationSurrogate {
    public void GetObjectData(object obj, SerializationInfo info, StreamingContext context) {
        var s = (SaveStruct)obj;
        info.FullTypeName = "Elsewhere.Records.PuzzleRecord";
        info.AssemblyName = "Elsewhere.Records, Version=2.3.0.0, Culture=neutral, PublicKeyToken=null";
        object[] states = null;
        if (s.states != null) {
            states = new object[s.states.Length];
            for (int i = 0; i < states.Length; ++i) {
                states[i] = s.states[i];
            }
        }
        info.AddValue("rotationList", s.rotationList, typeof(object));
        info.AddValue("puzzleList", s.puzzleList, typeof(object));
        info.AddValue("states", states, typeof(object));
        info.AddValue("devisions", s.devisions, typeof(object));
        info.AddValue("puzzleType", s.puzzleType, typeof(object));
        info.AddValue("savedTextureData", s.savedTextureData, typeof(object));
        info.AddValue("previewTextureData", s.previewTextureData, typeof(object));
        info.AddValue("useRotation", s.useRotation, typeof(object));
        info.AddValue("texHeigth", s.texHeigth, typeof(object));
        info.AddValue("texWidth", s.texWidth, typeof(object));
        info.AddValue("textureFormat", (int)s.textureFormat);
        info.AddValue("savePath", s.savePath == s.ID ? s.ID : s.savePath, typeof(object));
        info.AddValue("ID", s.ID, typeof(object));
    }

    public object SetObjectData(object obj, SerializationInfo info, StreamingContext context, ISurrogateSelector selector) {
        throw new NotSupportedException();
    }
}

static class Peer {
    static BinaryFormatter Formatter() {
        var f = new BinaryFormatter();
        f.Binder = new RecordBinder();
        return f;
    }

    static SaveStruct Read(string path) {
        using (var stream = File.OpenRead(path)) {
            object o = Formatter().Deserialize(stream);
            var s = o as SaveStruct;
            if (s == null) {
                throw new SerializationException("the root object is a " + o.GetType());
            }
            return s;
        }
    }

    static void Write(string path, object o, BinaryFormatter f) {
        using (var stream = File.Create(path)) {
            f.Serialize(stream, o);
        }
    }

    static string Hex(byte[] bytes) {
        var sb = new StringBuilder(bytes.Length * 2);
        foreach (byte b in bytes) {
            sb.Append(b.ToString("x2"));
        }
        return sb.ToString();
    }

    static string Text(string s) {
        return s == null ? "null" : Hex(Encoding.UTF8.GetBytes(s));
    }

    // FNV-1a 64 of a byte array: pictures are too large to print.
    static string Bytes(byte[] b) {
        if (b == null) {
            return "null";
        }
        ulong h = 14695981039346656037UL;
        foreach (byte x in b) {
            h = (h ^ x) * 1099511628211UL;
        }
        return b.Length.ToString(CultureInfo.InvariantCulture) + " " + h.ToString("x16");
    }

    static string Bits(float f) {
        return BitConverter.ToUInt32(BitConverter.GetBytes(f), 0).ToString("x8");
    }

    static void Vectors(StringBuilder sb, string name, Vector3Serializable[] list) {
        if (list == null) {
            sb.Append(name).Append(" null\n");
            return;
        }
        sb.Append(name).Append(' ').Append(list.Length).Append('\n');
        foreach (var v in list) {
            sb.Append(Bits(v.x)).Append(' ').Append(Bits(v.y)).Append(' ').Append(Bits(v.z)).Append('\n');
        }
    }

    static string Dump(SaveStruct s) {
        var sb = new StringBuilder();
        sb.Append("ID ").Append(Text(s.ID)).Append('\n');
        sb.Append("savePath ").Append(Text(s.savePath)).Append('\n');
        sb.Append("textureFormat ").Append((int)s.textureFormat).Append('\n');
        sb.Append("texWidth ").Append(s.texWidth).Append('\n');
        sb.Append("texHeigth ").Append(s.texHeigth).Append('\n');
        sb.Append("useRotation ").Append(s.useRotation ? 1 : 0).Append('\n');
        sb.Append("previewTextureData ").Append(Bytes(s.previewTextureData)).Append('\n');
        sb.Append("savedTextureData ").Append(Bytes(s.savedTextureData)).Append('\n');
        sb.Append("puzzleType ").Append(s.puzzleType).Append('\n');
        sb.Append("devisions ").Append(s.devisions).Append('\n');
        if (s.states == null) {
            sb.Append("states null\n");
        } else {
            sb.Append("states ").Append(s.states.Length).Append('\n');
            for (int i = 0; i < s.states.Length; ++i) {
                int[] row = s.states[i];
                if (row == null) {
                    sb.Append("null\n");
                    continue;
                }
                // A row that is the same array as an earlier one says so.
                int same = Array.FindIndex(s.states, 0, i, r => ReferenceEquals(r, row));
                sb.Append(string.Join(" ", Array.ConvertAll(row, v => v.ToString(CultureInfo.InvariantCulture))));
                if (same >= 0) {
                    sb.Append(" =").Append(same);
                }
                sb.Append('\n');
            }
        }
        Vectors(sb, "puzzleList", s.puzzleList);
        Vectors(sb, "rotationList", s.rotationList);
        return sb.ToString();
    }

    static int Main(string[] args) {
        try {
            switch (args.Length > 0 ? args[0] : "") {
                case "dump":
                    Console.Out.Write(Dump(Read(args[1])));
                    return 0;
                case "echo":
                    Write(args[2], Read(args[1]), Formatter());
                    return 0;
                case "nulls": {
                    var s = new SaveStruct();
                    s.textureFormat = TextureFormat.RGBA32;
                    s.devisions = 2;
                    s.states = new int[][] { new int[] { 0, 1, 0, 0 }, null };
                    s.puzzleList = new Vector3Serializable[0];
                    Write(args[1], s, Formatter());
                    return 0;
                }
                case "reshape": {
                    var f = new BinaryFormatter();
                    var selector = new SurrogateSelector();
                    selector.AddSurrogate(typeof(SaveStruct), new StreamingContext(StreamingContextStates.All),
                                          new ReshapeSurrogate());
                    f.SurrogateSelector = selector;
                    Write(args[2], Read(args[1]), f);
                    return 0;
                }
            }
            Console.Error.WriteLine("usage: dump IN | echo IN OUT | nulls OUT | reshape IN OUT");
            return 2;
        } catch (Exception e) {
            Console.Error.WriteLine("peer: " + e.GetType().Name + ": " + e.Message);
            return 1;
        }
    }
}
