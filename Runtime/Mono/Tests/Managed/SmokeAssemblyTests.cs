// NUnit checks of the smoke assembly's managed logic (no engine behind it).
using NUnit.Framework;

namespace CorvaneSmoke.Tests
{
    [TestFixture]
    public class Vector3Tests
    {
        [Test]
        public void AdditionAndScaleAreComponentwise()
        {
            Vector3 v = Vector3.Scale(new Vector3(1, 2, 3) + new Vector3(0.5f, 0.5f, 0.5f), 2);
            Assert.AreEqual(3f, v.x);
            Assert.AreEqual(5f, v.y);
            Assert.AreEqual(7f, v.z);
        }

        [Test]
        public void FailThrowsWithTheGivenMessage()
        {
            var e = Assert.Throws<System.InvalidOperationException>(() => Host.Fail("boom"));
            Assert.AreEqual("boom", e.Message);
        }
    }

    // The runner must evaluate floats the way the engine's runtime does (wider intermediates, the runtime's
    // single-precision mode switched off): in single precision the one added to 2^24 is lost and the probe gives 0.
    [TestFixture]
    public class FloatModeTests
    {
        [Test]
        public void IntermediatesKeepTheSmallAddend()
        {
            Assert.AreEqual(1f, Host.PrecisionProbe(16777216f, 1f));
        }
    }
}
